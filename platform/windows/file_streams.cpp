#include "file_streams.h"

#include <io.h>
#include <stdio.h>

namespace platform {

bool seekFile(std::FILE* file, std::int64_t offset, int origin) {
    return _fseeki64(file, offset, origin) == 0;
}

std::int64_t tellFile(std::FILE* file) {
    return _ftelli64(file);
}

bool isConsole(std::FILE* file) {
    return _isatty(_fileno(file)) != 0;
}

}  // namespace platform
