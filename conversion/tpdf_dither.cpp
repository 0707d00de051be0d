#include "tpdf_dither.h"


namespace {

constexpr std::uint32_t kDitherSeed = 0x766f7278;

// A 32-bit integer hash (two multiply-xorshift rounds): neighbouring
// indices give unrelated values, any index can be had without the ones
// before it, and the loop stays cheap enough to run over every sample.
std::uint32_t randomBitsAt(std::uint64_t index) {
    std::uint32_t x = static_cast<std::uint32_t>(index) ^ static_cast<std::uint32_t>(index >> 32) * 0x9e3779b9u;
    x ^= kDitherSeed;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// The difference of two uniform values of 16 bits: triangular over (-1, 1).
float triangularAt(std::uint64_t index) {
    const std::uint32_t bits = randomBitsAt(index);
    constexpr float kUnit = 1.0f / 65536.0f;
    return (static_cast<float>(bits & 0xFFFFu) - static_cast<float>(bits >> 16)) * kUnit;
}

// Far beyond what any converted value reaches, and inside what a 32-bit
// integer holds.
constexpr float kLargestMagnitude = 65536.0f;

std::int16_t quantised(float value, std::uint64_t index) {
    // note: NaN fails every comparison; none reaches here, but it must not
    // reach the conversion below either.
    if (!(value > -kLargestMagnitude && value < kLargestMagnitude)) {
        value = value >= kLargestMagnitude ? kLargestMagnitude : value <= -kLargestMagnitude ? -kLargestMagnitude : 0.0f;
    }
    const bool exact = static_cast<float>(static_cast<std::int32_t>(value)) == value;
    const float dithered = exact ? value : value + triangularAt(index);
    // Rounded half up through a positive value, where truncation is floor:
    // cheaper than a call of lrint, and exact in double.
    const int rounded = static_cast<int>(static_cast<double>(dithered) + (kLargestMagnitude + 1.5)) -
                        static_cast<int>(kLargestMagnitude + 1);
    return static_cast<std::int16_t>(rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : rounded);
}

}  // namespace

void ditherTo16Bits(const float* samples, std::size_t count, std::uint64_t firstIndex, std::int16_t* output) {
    for (std::size_t i = 0; i < count; ++i) output[i] = quantised(samples[i], firstIndex + i);
}

void ditherMonoToStereo16Bits(const float* samples, std::size_t frames, std::uint64_t firstFrame,
                              std::int16_t* output) {
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::int16_t value = quantised(samples[frame], firstFrame + frame);
        output[2 * frame] = value;
        output[2 * frame + 1] = value;
    }
}
