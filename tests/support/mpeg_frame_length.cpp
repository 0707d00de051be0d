#include "mpeg_frame_length.h"

namespace {

// kbit/s by the header's bitrate index; 0 is "free format" and 15 is
// forbidden, both refused here.
const unsigned kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
// Hz by the sample-rate index; 3 is reserved.
const unsigned kSampleRates[4] = {44100, 48000, 32000, 0};

}  // namespace

std::size_t mpegFrameLength(const std::uint8_t* header) {
    // The 11-bit sync, MPEG-1 and Layer III; the CRC bit may be either.
    if (header[0] != 0xFF || (header[1] & 0xFE) != 0xFA) return 0;
    const unsigned bitrate = kBitrates[header[2] >> 4];
    const unsigned rate = kSampleRates[(header[2] >> 2) & 3];
    if (bitrate == 0 || rate == 0) return 0;
    return 144000u * bitrate / rate + ((header[2] >> 1) & 1u);
}
