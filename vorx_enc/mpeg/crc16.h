#ifndef VORX_ENC_CRC16_H
#define VORX_ENC_CRC16_H

#include <cstddef>
#include <cstdint>

namespace vorx {

// CRC-16 with the polynomial 0x8005, bits taken least significant first,
// starting from 0 (the "ARC" variant): the checksum of the Info frame's
// encoder extension. Continue a running checksum by passing it back in.
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc = 0);

// The checksum of A followed by B, from A's, B's (each started from 0) and
// B's length: segments encoded side by side are checked where they are
// made and joined in stream order, in a few hundred steps however long B is.
std::uint16_t crc16Joined(std::uint16_t crcA, std::uint16_t crcB, std::uint64_t lengthB);

}  // namespace vorx

#endif
