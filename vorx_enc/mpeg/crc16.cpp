#include "mpeg/crc16.h"

#include <array>

namespace vorx {

namespace {

constexpr std::uint16_t kReflectedPolynomial = 0xA001;

// Table k holds the checksum of each byte followed by k zero bytes, so that
// eight bytes are taken in one step of independent lookups instead of a
// chain of eight: the checksum runs over every audio byte of the file.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
        tables[0][byte] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint16_t before = tables[k - 1][byte];
            tables[k][byte] = static_cast<std::uint16_t>((before >> 8) ^ tables[0][before & 0xFFU]);
        }
    }
    return tables;
}

constexpr Tables kTables = makeTables();

std::uint16_t crc16ByteByByte(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc) {
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kTables[0][(crc ^ bytes[i]) & 0xFFU]);
    }
    return crc;
}

// Polynomials over GF(2) modulo the CRC's, least significant bit first as
// the checksum holds them: bit 15 is x^0, bit 0 is x^15.
constexpr std::uint16_t kOne = 0x8000;

std::uint16_t multiplyModulo(std::uint16_t a, std::uint16_t b) {
    std::uint16_t product = 0;
    for (std::uint16_t bit = kOne; bit != 0; bit = static_cast<std::uint16_t>(bit >> 1)) {
        if ((a & bit) != 0) product ^= b;
        // b times x
        b = static_cast<std::uint16_t>((b & 1U) != 0 ? (b >> 1) ^ kReflectedPolynomial : b >> 1);
    }
    return product;
}

// x^(8 * byteCount): what running over that many zero bytes multiplies a
// checksum by.
std::uint16_t zeroBytesFactor(std::uint64_t byteCount) {
    std::uint16_t factor = kOne;
    std::uint16_t square = kOne >> 8;  // x^8
    for (; byteCount != 0; byteCount >>= 1) {
        if ((byteCount & 1U) != 0) factor = multiplyModulo(factor, square);
        square = multiplyModulo(square, square);
    }
    return factor;
}

}  // namespace

std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc) {
    for (; count >= 8; bytes += 8, count -= 8) {
        const unsigned low = (bytes[0] | (unsigned{bytes[1]} << 8)) ^ crc;
        crc = static_cast<std::uint16_t>(kTables[7][low & 0xFFU] ^ kTables[6][low >> 8] ^ kTables[5][bytes[2]] ^
                                         kTables[4][bytes[3]] ^ kTables[3][bytes[4]] ^ kTables[2][bytes[5]] ^
                                         kTables[1][bytes[6]] ^ kTables[0][bytes[7]]);
    }
    return crc16ByteByByte(bytes, count, crc);
}

std::uint16_t crc16Joined(std::uint16_t crcA, std::uint16_t crcB, std::uint64_t lengthB) {
    // From 0 the checksum is linear in the message: A then B is A then as
    // many zeros, plus zeros then B, and leading zeros leave it at 0.
    return static_cast<std::uint16_t>(multiplyModulo(zeroBytesFactor(lengthB), crcA) ^ crcB);
}

}  // namespace vorx
