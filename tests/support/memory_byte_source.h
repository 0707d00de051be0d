#ifndef VORX_TESTS_MEMORY_BYTE_SOURCE_H
#define VORX_TESTS_MEMORY_BYTE_SOURCE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "wav_header.h"

// The header reader's source over a file in memory, read once from
// *position on; *position ends at the first byte not taken.
inline WavByteSource byteSourceOver(const std::vector<std::uint8_t>& file, std::size_t* position) {
    WavByteSource source;
    source.read = [&file, position](std::uint8_t* into, std::size_t count) {
        const std::size_t got = std::min(count, file.size() - *position);
        std::memcpy(into, file.data() + *position, got);
        *position += got;
        return got;
    };
    source.skip = [&file, position](std::uint64_t count) {
        if (count > file.size() - *position) return false;
        *position += static_cast<std::size_t>(count);
        return true;
    };
    return source;
}

#endif
