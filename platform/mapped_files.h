#ifndef VORX_PLATFORM_MAPPED_FILES_H
#define VORX_PLATFORM_MAPPED_FILES_H

namespace platform {

// True when the name leads (under a link, or as a hard link) to a file
// that the process has mapped: the program's own image, any library that
// it or the encoder library loaded, any file mapped into memory. Emptying
// such a file pulls code or data from under the running program (a bus
// error at the next page it touches). False when the name leads nowhere.
bool namesMappedFile(const char* name);

}  // namespace platform

#endif
