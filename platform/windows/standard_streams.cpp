#include "standard_streams.h"

namespace platform {

// note: nothing to do. The C runtime counts descriptors 0 to 2 as in use
// whether or not the process was given their handles (a missing one is a
// device that takes no text), so no file the program opens can get one of
// them.
bool openMissingStandardStreams() {
    return true;
}

// A write to a pipe whose reader has gone fails with an error; Windows
// raises no signal for it.
void outliveConsoleReader() {}

}  // namespace platform
