/*
 * Reads and patches single fields of a Layer III frame's side information in place. The
 * per-channel accessors take the start of a granule's channel block from blockBit, add the field's
 * offset and leave the bit work to readBits or writeBits. The mode must be the frame's own, since
 * it decides which bits are touched.
 */
#include "mpeg/side_info.h"

namespace vorx {
namespace {

constexpr std::size_t kMainDataBeginBits = 9;
constexpr std::size_t kScfsiBitsPerChannel = 4;
constexpr std::size_t kBlockBits = 59;
constexpr std::size_t kGlobalGainOffset = 12 + 9;  // after part2_3_length and big_values

unsigned readBits(const std::uint8_t* bytes, std::size_t bit, unsigned count) {
    unsigned value = 0;
    for (unsigned i = 0; i < count; ++i, ++bit) {
        const unsigned byte = bytes[bit / 8];
        value = (value << 1) | ((byte >> (7U - bit % 8)) & 1U);
    }
    return value;
}

// Bits outside the field keep their value, and bits of `value` above `count` are dropped: a gain
// of 256 written in 8 bits stores 0.
void writeBits(std::uint8_t* bytes, std::size_t bit, unsigned count, unsigned value) {
    for (unsigned i = 0; i < count; ++i, ++bit) {
        const auto mask = static_cast<std::uint8_t>(0x80U >> (bit % 8));
        const bool set = ((value >> (count - 1 - i)) & 1U) != 0;
        bytes[bit / 8] = static_cast<std::uint8_t>(set ? (bytes[bit / 8] | mask) : (bytes[bit / 8] & ~mask));
    }
}

// Bit offset, from the frame's first byte, of one granule's channel block.
std::size_t blockBit(ChannelMode mode, std::size_t granule, unsigned channel) {
    const unsigned channels = channelCount(mode);
    const std::size_t privateBits = mode == ChannelMode::kMono ? 5 : 3;
    // Mono's first block starts 9 + 5 + 4 = 18 bits after the header, stereo's 9 + 3 + 8 = 20. In
    // stereo, granule 1's channel 0 is block 2, at 20 + 2 * 59 = 138.
    const std::size_t first =
        kFrameHeaderBytes * 8 + kMainDataBeginBits + privateBits + kScfsiBitsPerChannel * channels;
    return first + (granule * channels + channel) * kBlockBits;
}

}  // namespace

unsigned mainDataBegin(const std::uint8_t* frame) { return readBits(frame, kFrameHeaderBytes * 8, 9); }

unsigned part23Length(const std::uint8_t* frame, ChannelMode mode, std::size_t granule, unsigned channel) {
    return readBits(frame, blockBit(mode, granule, channel), 12);
}

unsigned globalGain(const std::uint8_t* frame, ChannelMode mode, std::size_t granule, unsigned channel) {
    return readBits(frame, blockBit(mode, granule, channel) + kGlobalGainOffset, 8);
}

void setGlobalGain(std::uint8_t* frame, ChannelMode mode, std::size_t granule, unsigned channel, unsigned gain) {
    writeBits(frame, blockBit(mode, granule, channel) + kGlobalGainOffset, 8, gain);
}

}  // namespace vorx
