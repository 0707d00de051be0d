#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "block_decoders.h"
#include "vectorised_loops.h"

namespace {

constexpr double kFullScale = 32768.0;
// A float holds 24 bits, so 32-bit PCM's top would round up to 32768; the
// largest float below it keeps every value under full scale.
constexpr float kBelowFullScale = 32767.998046875f;

// Every container is read into the top of a 32-bit value, so one scale
// serves them all: 16-bit values come out as they are, 24-bit ones with
// their low byte as a fraction. The bits past the valid ones are cleared.
// The scale is a power of two, so the float conversion's one rounding
// gives what the exact quotient would round to.
template <std::uint32_t width>
inline void decodePcmSamples(const std::uint8_t* bytes, std::size_t count, std::uint32_t keep, std::uint32_t flip,
                      float* samples) {
    constexpr unsigned shift = 32 - 8 * width;
    constexpr float kScale = 1.0f / 65536.0f;
    // A loop of fixed width that the compiler can take several samples at
    // a time: this runs over every sample of a converted PCM file.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* sample = bytes + i * width;
        std::uint32_t raw = 0;
        for (std::uint32_t b = 0; b < width; ++b) raw |= std::uint32_t{sample[b]} << (8 * b);
        const auto value = static_cast<std::int32_t>(((raw << shift) ^ flip) & keep);
        samples[i] = std::min(static_cast<float>(value) * kScale, kBelowFullScale);
    }
}

}  // namespace

VORX_VECTORISED_LOOP
void decodePcmFrames(const InputFormat& format, const std::uint8_t* bytes, std::size_t frames, float* samples) {
    const std::uint32_t keep = ~std::uint32_t{0} << (32 - format.validBits);
    // 8-bit PCM alone is unsigned; flipping its top bit makes it signed.
    const std::uint32_t flip = format.kind == SampleKind::pcmUnsigned8 ? 0x80000000u : 0;
    const std::size_t count = frames * format.channels;
    switch (sampleBytesOf(format.kind)) {
        case 1: decodePcmSamples<1>(bytes, count, keep, flip, samples); break;
        case 2: decodePcmSamples<2>(bytes, count, keep, flip, samples); break;
        case 3: decodePcmSamples<3>(bytes, count, keep, flip, samples); break;
        default: decodePcmSamples<4>(bytes, count, keep, flip, samples); break;
    }
}

namespace {

float clippedFloat(double value) {
    if (std::isnan(value)) return 0.0f;
    const double scaled = value * kFullScale;
    if (scaled >= 32767.0) return 32767.0f;
    if (scaled <= -32768.0) return -32768.0f;
    return static_cast<float>(scaled);
}

double floatAt(const std::uint8_t* bytes, bool wide) {
    std::uint64_t raw = 0;
    const int width = wide ? 8 : 4;
    for (int b = 0; b < width; ++b) raw |= std::uint64_t{bytes[b]} << (8 * b);
    if (wide) {
        double value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    const auto narrow = static_cast<std::uint32_t>(raw);
    float value = 0;
    std::memcpy(&value, &narrow, sizeof value);
    return value;
}

}  // namespace

void decodeFloatFrames(const InputFormat& format, const std::uint8_t* bytes, std::size_t frames, float* samples) {
    const bool wide = format.kind == SampleKind::float64;
    const std::size_t width = wide ? 8 : 4;
    const std::size_t count = frames * format.channels;
    for (std::size_t i = 0; i < count; ++i, bytes += width) samples[i] = clippedFloat(floatAt(bytes, wide));
}
