#include "platform/file_on_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vorx {
namespace {

[[nodiscard]] ResultCode openFailure(FileAccess access) {
    if (errno == ENOMEM) return kVorxOutOfMemory;
    return access == FileAccess::read ? kVorxFileUnreadable : kVorxFileWriteFailed;
}

}  // namespace

// No POSIX system keeps a program from opening a file that another holds.
ResultCode openFileOnDisk(const char* name, FileAccess access, BusyFileWait*, std::FILE** file) {
    struct stat status = {};
    if (stat(name, &status) == 0 && !S_ISREG(status.st_mode)) return kVorxNotAFileOnDisk;
    // Without waiting, whatever has the name by now: a FIFO opens at once
    // this way, and is then refused like any other thing that is no file.
    const int flags = access == FileAccess::read ? O_RDONLY : O_RDWR;
    const int descriptor = open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return openFailure(access);
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return kVorxNotAFileOnDisk;
    }
    // A regular file never waits; blocking again, as fopen would have made it.
    (void)fcntl(descriptor, F_SETFL, flags);
    *file = fdopen(descriptor, access == FileAccess::read ? "rb" : "r+b");
    if (*file != nullptr) return kVorxOk;
    const ResultCode failure = openFailure(access);
    close(descriptor);
    return failure;
}

}  // namespace vorx
