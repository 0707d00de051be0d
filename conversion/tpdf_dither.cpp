#include "tpdf_dither.h"

#include <algorithm>
#include <cmath>

#include "vectorised_loops.h"

namespace {

constexpr std::uint32_t kDitherSeed = 0x766f7278;

// The random bits of the sample at index, a 32-bit integer hash (two
// multiply-xorshift rounds) of its low half and of its high half's salt:
// neighbouring indices give unrelated values, any index can be had without
// the ones before it, and the loop stays cheap enough to run over every
// sample.
std::uint32_t saltOf(std::uint64_t index) {
    return static_cast<std::uint32_t>(index >> 32) * 0x9e3779b9u ^ kDitherSeed;
}

inline std::uint32_t randomBits(std::uint32_t low, std::uint32_t salt) {
    std::uint32_t x = low ^ salt;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// The difference of two uniform values of 16 bits: triangular over (-1, 1).
inline float triangular(std::uint32_t bits) {
    constexpr float kUnit = 1.0f / 65536.0f;
    return (static_cast<float>(bits & 0xFFFFu) - static_cast<float>(bits >> 16)) * kUnit;
}

// Far beyond what any converted value reaches, and inside what a 32-bit
// integer holds.
constexpr float kLargestMagnitude = 65536.0f;

// Written without branches, so that the compiler can take several samples
// at once: this runs over every sample of a converted file.
inline std::int16_t quantised(float value, std::uint32_t bits) {
    // NaN (which none of the conversion's steps makes) becomes silence, and
    // anything past the clipping range is held inside what an int holds.
    value = value == value ? value : 0.0f;
    value = std::min(std::max(value, -kLargestMagnitude), kLargestMagnitude);
    const bool exact = std::trunc(value) == value;
    const float dithered = value + (exact ? 0.0f : triangular(bits));
    // Rounded half up through a positive value, where truncation is floor;
    // the offset leaves 1/128 of a step of resolution, far finer than the
    // dither.
    const int rounded = static_cast<int>(dithered + (kLargestMagnitude + 1.5f)) - static_cast<int>(kLargestMagnitude + 1);
    return static_cast<std::int16_t>(std::min(std::max(rounded, -32768), 32767));
}


// Each run lies within one stretch of 2^32 indices, whose high half and so
// salt it shares: the loop keeps a 32-bit index only.
template <typename Store>
void forEachIndexRun(std::size_t count, std::uint64_t firstIndex, Store store) {
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t index = firstIndex + done;
        const std::uint64_t toStretchEnd = (std::uint64_t{1} << 32) - (index & 0xFFFFFFFFu);
        const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, toStretchEnd));
        store(done, run, static_cast<std::uint32_t>(index), saltOf(index));
        done += run;
    }
}

// One run of indices low, low + 1, ... of one salt.
VORX_VECTORISED_LOOP
void ditherRun(const float* samples, std::size_t count, std::uint32_t low, std::uint32_t salt,
               std::int16_t* output) {
    for (std::size_t i = 0; i < count; ++i) {
        output[i] = quantised(samples[i], randomBits(low + static_cast<std::uint32_t>(i), salt));
    }
}

VORX_VECTORISED_LOOP
void ditherMonoRunToStereo(const float* samples, std::size_t frames, std::uint32_t low, std::uint32_t salt,
                           std::int16_t* output) {
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int16_t value = quantised(samples[i], randomBits(low + static_cast<std::uint32_t>(i), salt));
        output[2 * i] = value;
        output[2 * i + 1] = value;
    }
}

}  // namespace

void ditherTo16Bits(const float* samples, std::size_t count, std::uint64_t firstIndex, std::int16_t* output) {
    forEachIndexRun(count, firstIndex, [&](std::size_t first, std::size_t run, std::uint32_t low, std::uint32_t salt) {
        ditherRun(samples + first, run, low, salt, output + first);
    });
}

void ditherMonoToStereo16Bits(const float* samples, std::size_t frames, std::uint64_t firstFrame,
                              std::int16_t* output) {
    forEachIndexRun(frames, firstFrame, [&](std::size_t first, std::size_t run, std::uint32_t low, std::uint32_t salt) {
        ditherMonoRunToStereo(samples + first, run, low, salt, output + 2 * first);
    });
}
