#ifndef VORX_FORMAT_CHECK_H
#define VORX_FORMAT_CHECK_H

#include <cstdint>
#include <string>

#include "sample_format.h"
#include "wav_header.h"

// The fmt chunk's tags that the program converts, and the checks that
// decide whether the rest of the chunk agrees with its tag.

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatAdpcm0x0002 = 2;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatALaw = 6;
constexpr std::uint16_t kFormatMuLaw = 7;
constexpr std::uint16_t kFormatAdpcm0x0011 = 0x11;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

constexpr std::uint32_t kPlainFormatBytes = 16;
constexpr std::uint32_t kExtensibleFormatBytes = 40;
// The ADPCM of format tag 0x0002: the extra size, the samples per block and
// the count of coefficient pairs, then the pairs.
constexpr std::uint32_t kAdpcmTableOffset = 22;

constexpr std::uint16_t kMaxChannels = 8;
constexpr std::uint32_t kLowestRate = 1000;
constexpr std::uint32_t kHighestRate = 384000;

// The tag that says how the samples are coded: an extensible format's
// sub-format, else the format tag.
std::uint16_t encodingOf(const WavFormat& format);

// The fmt chunk's size below which its own tag cannot be read.
std::uint32_t neededFormatBytes(const WavFormat& format);

// The verdict on a format read whole: accepted with everything of input
// but its length filled, or the first of its faults.
WavVerdict checkFormat(const WavFormat& format, InputFormat* input);

// Bytes of an ADPCM block's header: per channel 4 for format tag 0x0011,
// 7 for 0x0002.
std::uint32_t adpcmHeaderBytes(std::uint16_t encoding, std::uint16_t channels);
// The frames that a whole block of blockAlign bytes holds.
std::uint32_t adpcmBlockCapacity(std::uint16_t encoding, std::uint16_t channels, std::uint32_t blockAlign);

// "48000 Hz, 1 channel, 24-bit", from the chunk as it was found.
std::string describeFoundFormat(const WavFormat& format);

#endif
