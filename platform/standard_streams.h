#ifndef VORX_PLATFORM_STANDARD_STREAMS_H
#define VORX_PLATFORM_STANDARD_STREAMS_H

namespace platform {

// Gives each standard stream that the process was started without a home
// on the null device. A file opened while one is missing would take its
// place, and the console text would be written into that file. False if
// a missing stream cannot be given one.
bool openMissingStandardStreams();

// A console reader that goes away ("| head", a pager that is quit) must
// not end the conversion: later console writes just fail.
void outliveConsoleReader();

}  // namespace platform

#endif
