// The 4-bit ADPCM of format tag 0x0002, as its published description lays
// it out: each block starts with, per channel, the index of its predictor
// pair (a byte), then per channel the step (16-bit), then per channel the
// second sample and then the first (16-bit each). The nibbles follow, high
// nibble first, the channels taking turns.

#include <algorithm>
#include <cstdint>

#include "block_decoders.h"
#include "little_endian.h"

namespace {

constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kSmallestStep = 16;
// The step only grows while the nibbles are at their extremes; past this
// every sample is clipped anyway, and the products stay within 32 bits.
constexpr int kLargestStep = INT32_MAX / 1024;
constexpr std::size_t kHeaderBytesPerChannel = 7;

struct ChannelState {
    int coefficient1 = 0;
    int coefficient2 = 0;
    int step = 0;
    int sample1 = 0;  // the later of the last two
    int sample2 = 0;
};

int decodeNibble(ChannelState& state, unsigned nibble) {
    const int signedNibble = nibble >= 8 ? static_cast<int>(nibble) - 16 : static_cast<int>(nibble);
    // A division, not a shift, as the description has it: it rounds toward zero.
    const std::int64_t weighted =
        std::int64_t{state.sample1} * state.coefficient1 + std::int64_t{state.sample2} * state.coefficient2;
    const std::int64_t predicted = weighted / 256 + std::int64_t{signedNibble} * state.step;
    const int sample = static_cast<int>(std::clamp<std::int64_t>(predicted, -32768, 32767));
    state.sample2 = state.sample1;
    state.sample1 = sample;
    state.step = std::clamp(kAdaptation[nibble] * state.step / 256, kSmallestStep, kLargestStep);
    return sample;
}

}  // namespace

std::size_t adpcm0x0002FramesHeld(const InputFormat& format, std::size_t byteCount) {
    const std::size_t header = kHeaderBytesPerChannel * format.channels;
    if (byteCount < header) return 0;
    const std::size_t frames = 2 + (byteCount - header) * 2 / format.channels;
    return std::min<std::size_t>(frames, format.framesPerBlock);
}

void decodeAdpcm0x0002Block(const InputFormat& format, const std::uint8_t* block, std::size_t frames,
                            float* samples) {
    if (frames == 0) return;  // a header cut short is all there is
    const std::size_t channels = format.channels;
    ChannelState states[8];
    for (std::size_t c = 0; c < channels; ++c) {
        // An index past the table is a damaged header; the table's last pair is the nearest.
        const std::size_t pair = std::min<std::size_t>(block[c], format.coefficientCount - 1u);
        states[c].coefficient1 = format.coefficients[pair][0];
        states[c].coefficient2 = format.coefficients[pair][1];
        states[c].step = littleEndianSigned16(block + channels + 2 * c);
        states[c].sample1 = littleEndianSigned16(block + 3 * channels + 2 * c);
        states[c].sample2 = littleEndianSigned16(block + 5 * channels + 2 * c);
        if (frames > 0) samples[c] = static_cast<float>(states[c].sample2);
        if (frames > 1) samples[channels + c] = static_cast<float>(states[c].sample1);
    }
    const std::uint8_t* nibbles = block + kHeaderBytesPerChannel * channels;
    for (std::size_t frame = 2; frame < frames; ++frame) {
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t n = (frame - 2) * channels + c;
            const std::uint8_t byte = nibbles[n / 2];
            const unsigned nibble = n % 2 == 0 ? byte >> 4 : byte & 0x0Fu;
            samples[frame * channels + c] = static_cast<float>(decodeNibble(states[c], nibble));
        }
    }
}
