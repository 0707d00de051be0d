/*
 * Turns a caller's settings record into a StreamFormat, or into the code of the first check that
 * fails. Each field is checked alone, then rate, bitrate and mode together against a short table
 * of exceptions. The caller's format is written only on success.
 */
#include "stream/read_settings.h"

#include "vorx_enc/vorx_enc.h"

namespace vorx {
namespace {

constexpr std::uint32_t kRecordFormat = 256;
constexpr std::uint32_t kMpeg1 = 1;

// Mono at these rates and bitrates: the engine's granules run past their
// bit limit and the frames decode as noise.
struct Unencodable {
    std::uint32_t sampleRate;
    std::uint32_t bitrate;
    ChannelMode mode;
};
constexpr Unencodable kUnencodable[] = {
    {44100, 320, ChannelMode::kMono},
    {32000, 256, ChannelMode::kMono},
    {32000, 320, ChannelMode::kMono},
};

bool encodable(const StreamFormat& format) {
    for (const Unencodable& bad : kUnencodable) {
        if (bad.sampleRate == format.sampleRate && bad.bitrate == format.bitrate && bad.mode == format.mode) {
            return false;
        }
    }
    return true;
}

}  // namespace

ResultCode readSettings(const StreamSettings& settings, StreamFormat* format) {
    if (settings.recordFormat != kRecordFormat) return kVorxBadRecordFormat;
    // The size must match exactly, so a larger record is refused as well.
    if (settings.recordSize != sizeof(StreamSettings)) return kVorxBadRecordSize;
    if (settings.mpegVersion != kMpeg1) return kVorxUnsupportedMpegVersion;
    if (sampleRateIndex(settings.sampleRate) < 0) return kVorxUnsupportedSampleRate;
    // Compared as a number first, so the cast below never sees a value above kMono.
    if (settings.mode > static_cast<std::uint32_t>(ChannelMode::kMono)) return kVorxUnsupportedMode;
    if (bitrateIndex(settings.bitrate) < 0) return kVorxUnsupportedBitrate;

    StreamFormat read;
    read.sampleRate = settings.sampleRate;
    read.bitrate = settings.bitrate;
    read.mode = static_cast<ChannelMode>(settings.mode);
    read.copyright = settings.copyright != 0;
    read.original = settings.original != 0;
    // Mono at 44100 and 320 passes the single checks but stops here; at 256 it goes through.
    if (!encodable(read)) return kVorxUnsupportedCombination;
    *format = read;
    return kVorxOk;
}

}  // namespace vorx
