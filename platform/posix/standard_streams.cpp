#include "standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool openMissingStandardStreams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free descriptor, and the ones below this
        // are open by now, so this is the one it takes.
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != descriptor) return false;
    }
    return true;
}

// Writing to a pipe without a reader raises SIGPIPE, which ends the process
// with the output file cut short and untagged. Ignored, the write fails
// with EPIPE instead.
void outliveConsoleReader() {
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
