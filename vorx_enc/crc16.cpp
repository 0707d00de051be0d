/*
 * Computes a CRC-16 bit by bit, lowest bit first, without a table.
 */
#include "crc16.h"

namespace vorx {

// Passing the previous result as crc continues one checksum across pieces; a count of 0 returns it
// unchanged.
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc) {
    constexpr std::uint16_t kReflectedPolynomial = 0xA001;
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 1U) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1);
        }
    }
    return crc;
}

}  // namespace vorx
