#ifndef VORX_ENC_MPEG_FRAME_H
#define VORX_ENC_MPEG_FRAME_H

#include <cstddef>
#include <cstdint>

// MPEG-1 Layer III frame headers, as this library writes and reads them:
// no CRC, no emphasis, no private bit. Everything here is about the public
// frame format, not about the engine.
namespace vorx {

enum class ChannelMode : std::uint8_t { kStereo = 0, kJointStereo = 1, kDualChannel = 2, kMono = 3 };

constexpr std::uint32_t kSamplesPerFrame = 1152;   // per channel
constexpr std::size_t kFrameHeaderBytes = 4;
constexpr std::size_t kGranules = 2;

// What stays the same in every frame of one of our streams.
struct StreamFormat {
    std::uint32_t sampleRate = 0;   // Hz
    std::uint32_t bitrate = 0;      // kbit/s
    ChannelMode mode = ChannelMode::kStereo;
    bool copyright = false;
    bool original = false;
};

// One decoded 4-byte header.
struct FrameHeader {
    std::uint32_t sampleRate = 0;
    std::uint32_t bitrate = 0;
    bool padded = false;
    ChannelMode mode = ChannelMode::kStereo;
    bool copyright = false;
    bool original = false;
};

int bitrateIndex(std::uint32_t kbps);          // -1 when MPEG-1 Layer III has no such rate
int sampleRateIndex(std::uint32_t hertz);      // -1 likewise
const std::uint32_t* layer3Bitrates(std::size_t* count);  // ascending, 32 to 320

unsigned channelCount(ChannelMode mode);
std::size_t sideInfoBytes(ChannelMode mode);   // 17 for mono, 32 otherwise
std::size_t frameBytes(std::uint32_t sampleRate, std::uint32_t bitrate, bool padded);
// False where the nominal frame is a whole number of bytes (every bitrate at
// 32 and 48 kHz): then no frame ever needs the padding byte.
bool paddingEverNeeded(std::uint32_t sampleRate, std::uint32_t bitrate);
std::size_t largestFrameBytes(const StreamFormat& format);

void writeHeader(const StreamFormat& format, std::uint32_t bitrate, bool padded, std::uint8_t* out);
// False for anything but an MPEG-1 Layer III header without CRC and emphasis
// and with a valid bitrate and sample rate.
[[nodiscard]] bool readHeader(const std::uint8_t* bytes, FrameHeader* header);
std::size_t frameBytes(const FrameHeader& header);
// The fields that every frame of one stream shares (the bitrate aside).
bool sameStream(const FrameHeader& a, const FrameHeader& b);

}  // namespace vorx

#endif
