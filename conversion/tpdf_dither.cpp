#include "tpdf_dither.h"

#include <cmath>

namespace {

constexpr std::uint64_t kDitherSeed = 0x766f72785f646974ULL;

// splitmix64's finaliser over the index: neighbouring indices give
// unrelated values, and any index can be had without the ones before it.
std::uint64_t randomBitsAt(std::uint64_t index) {
    std::uint64_t x = index * 0x9e3779b97f4a7c15ULL + kDitherSeed;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The difference of two uniform values in [0, 1): triangular over (-1, 1).
float triangularAt(std::uint64_t index) {
    const std::uint64_t bits = randomBitsAt(index);
    constexpr float kUnit = 1.0f / 16777216.0f;  // 24 bits each
    const float first = static_cast<float>(bits >> 40) * kUnit;
    const float second = static_cast<float>((bits >> 8) & 0xFFFFFF) * kUnit;
    return first - second;
}

std::int16_t clippedTo16Bits(float value) {
    if (value <= -32768.0f) return -32768;
    if (value >= 32767.0f) return 32767;
    return static_cast<std::int16_t>(value);
}

std::int16_t quantised(float value, std::uint64_t index) {
    // note: NaN fails every comparison and would reach the cast below.
    if (!(value == value)) return 0;
    const float whole = std::floor(value);
    if (whole == value) return clippedTo16Bits(value);
    return clippedTo16Bits(std::floor(value + triangularAt(index) + 0.5f));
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
