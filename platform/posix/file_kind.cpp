/*
 * Sorts a name or an open stream into a kind by the mode bits of its stat record, through one
 * shared mapping.
 */
#include "file_kind.h"

#include <stdio.h>
#include <sys/stat.h>

namespace platform {

namespace {

FileKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::directory;
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FileKind::pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
    return FileKind::other;
}

}  // namespace

FileKind kindOfName(const char* name) {
    struct stat status = {};
    // stat follows symbolic links, so a link to a FIFO is a pipe and a dangling link is none.
    if (stat(name, &status) != 0) return FileKind::none;
    return kindOfMode(status.st_mode);
}

FileKind kindOfOpenFile(std::FILE* file) {
    struct stat status = {};
    if (fstat(fileno(file), &status) != 0) return FileKind::none;
    return kindOfMode(status.st_mode);
}

}  // namespace platform
