/*
 * Seeks in and measures files with 64-bit offsets, because long has only 32 bits on Windows.
 */
#include "platform/large_file.h"

#include <cstdint>

namespace vorx {

bool seekTo(std::FILE* file, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
}

// Moves the file position to the end and leaves it there; *length is written only on success.
bool fileLength(std::FILE* file, std::uint64_t* length) {
    if (_fseeki64(file, 0, SEEK_END) != 0) return false;
    const long long end = _ftelli64(file);
    if (end < 0) return false;
    *length = static_cast<std::uint64_t>(end);
    return true;
}

}  // namespace vorx
