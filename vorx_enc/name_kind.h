#ifndef VORX_ENC_NAME_KIND_H
#define VORX_ENC_NAME_KIND_H

namespace vorx {

// Whether the name leads to something that exists but is not a file on a
// disk: a FIFO, a socket, a device or a directory. Found without opening
// it, since opening a FIFO waits for its other end and opening a device may
// block or act on it. A name that leads nowhere is not special: the open
// that follows reports it. One source per platform (posix/, windows/)
// defines it; the build compiles the one for its target.
bool isSpecialFile(const char* name);

}  // namespace vorx

#endif
