#include "file_streams.h"

#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

// With a 32-bit off_t, the cast in seekFile would cut offsets of 2 GiB and more.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

std::FILE* openFile(const char* name, const char* mode) {
    return std::fopen(name, mode);
}

bool seekFile(std::FILE* file, std::int64_t offset, int origin) {
    return fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t tellFile(std::FILE* file) {
    return static_cast<std::int64_t>(ftello(file));
}

bool isConsole(std::FILE* file) {
    return isatty(fileno(file)) != 0;
}

bool namesOpenFile(std::FILE* file, const char* name) {
    struct stat openStatus = {};
    struct stat namedStatus = {};
    if (fstat(fileno(file), &openStatus) != 0 || stat(name, &namedStatus) != 0) return false;
    // Inode numbers are unique only within one device, so both must match.
    return openStatus.st_dev == namedStatus.st_dev && openStatus.st_ino == namedStatus.st_ino;
}

}  // namespace platform
