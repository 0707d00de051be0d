#ifndef VORX_LITTLE_ENDIAN_H
#define VORX_LITTLE_ENDIAN_H

#include <cstdint>

// The header fields and the ADPCM block headers of a WAV file, stored
// low byte first whatever the machine.

inline std::uint16_t littleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::int16_t littleEndianSigned16(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(littleEndian16(bytes));
}

inline std::uint32_t littleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{littleEndian16(bytes)} | std::uint32_t{littleEndian16(bytes + 2)} << 16;
}

inline std::uint64_t littleEndian64(const std::uint8_t* bytes) {
    return std::uint64_t{littleEndian32(bytes)} | std::uint64_t{littleEndian32(bytes + 4)} << 32;
}

#endif
