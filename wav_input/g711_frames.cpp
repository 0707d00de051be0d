#include <cstdint>

#include "block_decoders.h"

namespace {

// G.711 codes a sample's sign, a 3-bit segment and a 4-bit step within
// it. mu-law's codes are stored inverted, and its segments are offset by
// a bias of 33 (132 at this scale) that decoding takes off again; A-law's
// even bits are inverted, and its first two segments share one step size.
// Both are expanded to the 16-bit scale: mu-law reaches 32124, A-law 32256.
int muLawValue(std::uint8_t code) {
    const int inverted = ~code & 0xFF;
    const int segment = (inverted >> 4) & 0x07;
    const int magnitude = ((((inverted & 0x0F) << 3) + 0x84) << segment) - 0x84;
    return (inverted & 0x80) != 0 ? -magnitude : magnitude;
}

int aLawValue(std::uint8_t code) {
    const int toggled = code ^ 0x55;
    const int segment = (toggled >> 4) & 0x07;
    int magnitude = ((toggled & 0x0F) << 4) + 8;
    if (segment > 0) magnitude = (magnitude + 0x100) << (segment - 1);
    // The sign bit set means positive in A-law.
    return (toggled & 0x80) != 0 ? magnitude : -magnitude;
}

}  // namespace

void decodeG711Frames(const InputFormat& format, const std::uint8_t* bytes, std::size_t frames, float* samples) {
    const bool muLaw = format.kind == SampleKind::muLaw;
    const std::size_t count = frames * format.channels;
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(muLaw ? muLawValue(bytes[i]) : aLawValue(bytes[i]));
    }
}
