/*
 * Translates between stream settings and the four-byte frame header, and computes frame lengths
 * from the same values. Two tables serve both directions: writeHeader searches them for the index
 * to store, and readHeader uses the stored index to look the value up. Whoever reads a stream
 * calls readHeader first, then frameBytes to learn how far the frame runs.
 */
#include "mpeg/mpeg_frame.h"

namespace vorx {
namespace {

// Index 0 is "free format" and 15 is forbidden; neither is written.
constexpr std::uint32_t kBitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// The position is the header's two-bit code, so the order must stay as it is, though not
// ascending.
constexpr std::uint32_t kSampleRates[] = {44100, 48000, 32000};

constexpr std::uint8_t kSyncByte = 0xFF;
// Sync, MPEG-1, Layer III, no CRC.
constexpr std::uint8_t kSecondByte = 0xFB;

}  // namespace

int bitrateIndex(std::uint32_t kbps) {
    for (std::size_t i = 0; i < sizeof kBitrates / sizeof kBitrates[0]; ++i) {
        // The table leaves out index 0, hence the 1 added: 128 sits at position 8 and gives 9.
        if (kBitrates[i] == kbps) return static_cast<int>(i + 1);
    }
    return -1;
}

int sampleRateIndex(std::uint32_t hertz) {
    for (std::size_t i = 0; i < sizeof kSampleRates / sizeof kSampleRates[0]; ++i) {
        if (kSampleRates[i] == hertz) return static_cast<int>(i);
    }
    return -1;
}

const std::uint32_t* layer3Bitrates(std::size_t* count) {
    *count = sizeof kBitrates / sizeof kBitrates[0];
    return kBitrates;
}

unsigned channelCount(ChannelMode mode) { return mode == ChannelMode::kMono ? 1U : 2U; }

std::size_t sideInfoBytes(ChannelMode mode) { return mode == ChannelMode::kMono ? 17U : 32U; }

std::size_t frameBytes(std::uint32_t sampleRate, std::uint32_t bitrate, bool padded) {
    // 1152 samples / 8 bits * 1000 gives 144000. The division rounds down: 128 kbit/s at 44100 Hz
    // gives 417 bytes, or 418 padded.
    return std::size_t{144000} * bitrate / sampleRate + (padded ? 1U : 0U);
}

bool paddingEverNeeded(std::uint32_t sampleRate, std::uint32_t bitrate) {
    return std::uint64_t{144000} * bitrate % sampleRate != 0;
}

std::size_t largestFrameBytes(const StreamFormat& format) {
    return frameBytes(format.sampleRate, format.bitrate, paddingEverNeeded(format.sampleRate, format.bitrate));
}

void writeHeader(const StreamFormat& format, std::uint32_t bitrate, bool padded, std::uint8_t* out) {
    out[0] = kSyncByte;
    out[1] = kSecondByte;
    // Both rates must be in the tables, as a -1 would spill over the other fields. 128 kbit/s,
    // 44100 Hz, padded gives 0x92.
    out[2] = static_cast<std::uint8_t>((bitrateIndex(bitrate) << 4) | (sampleRateIndex(format.sampleRate) << 2) |
                                       (padded ? 2 : 0));
    out[3] = static_cast<std::uint8_t>((static_cast<unsigned>(format.mode) << 6) | (format.copyright ? 8U : 0U) |
                                       (format.original ? 4U : 0U));
}

bool readHeader(const std::uint8_t* bytes, FrameHeader* header) {
    if (bytes[0] != kSyncByte || bytes[1] != kSecondByte) return false;
    const unsigned bitrateBits = bytes[2] >> 4;
    const unsigned rateBits = (bytes[2] >> 2) & 3U;
    // Must precede the lookups below, which these values would take outside the tables. On failure
    // *header stays untouched.
    if (bitrateBits == 0 || bitrateBits == 15 || rateBits == 3) return false;
    if ((bytes[3] & 3U) != 0) return false;  // emphasis
    header->bitrate = kBitrates[bitrateBits - 1];
    header->sampleRate = kSampleRates[rateBits];
    header->padded = (bytes[2] & 2U) != 0;
    header->mode = static_cast<ChannelMode>(bytes[3] >> 6);
    header->copyright = (bytes[3] & 8U) != 0;
    header->original = (bytes[3] & 4U) != 0;
    return true;
}

std::size_t frameBytes(const FrameHeader& header) {
    return frameBytes(header.sampleRate, header.bitrate, header.padded);
}

bool sameStream(const FrameHeader& a, const FrameHeader& b) {
    // Padding is left out too, since it may change from frame to frame.
    return a.sampleRate == b.sampleRate && a.mode == b.mode && a.copyright == b.copyright &&
           a.original == b.original;
}

}  // namespace vorx
