#include "mpeg/crc16.h"

#include <array>

namespace vorx {

namespace {

// One table lookup per byte instead of eight shifts: the checksum runs over
// every audio byte of the file, so it is worth the 512 bytes.
constexpr std::array<std::uint16_t, 256> makeTable() {
    constexpr std::uint16_t kReflectedPolynomial = 0xA001;
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
        }
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

}  // namespace

std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc) {
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFFU]);
    }
    return crc;
}

}  // namespace vorx
