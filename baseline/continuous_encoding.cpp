/*
 * Runs the whole input through one engine: the frame count is worked out first, the samples go in
 * one frame-sized pass at a time, and the assembler cuts the engine's bytes into frames gathered
 * in out. A refusal or a shortfall at any step gives an empty vector, never a partial stream.
 */
#include "continuous_encoding.h"

#include <algorithm>

#include "engine/frame_assembler.h"
#include "tag/info_frame.h"
#include "stream/read_settings.h"
#include "vorx_enc/vorx_enc.h"
#include "engine/shine_engine.h"

namespace continuous_encoding {

std::vector<std::uint8_t> encode(const StreamSettings& settings, const std::vector<std::int16_t>& samples) {
    vorx::StreamFormat format;
    vorx::ShineEngine engine;
    if (vorx::readSettings(settings, &format) != kVorxOk || !engine.open(format)) return {};
    vorx::FrameAssembler assembler;
    const unsigned channels = vorx::channelCount(format.mode);
    const std::size_t values = std::size_t{vorx::kSamplesPerFrame} * channels;
    // Rounded up, so 5 stereo samples count as 3 sample frames; the missing right value is a zero
    // from the cleared pass buffer.
    const std::uint64_t fed = (samples.size() + channels - 1) / channels;
    const std::uint64_t frames =
        samples.empty() ? 0
                        : (fed + vorx::kEngineDelay + vorx::kDecoderDelay + vorx::kSamplesPerFrame - 1) /
                              vorx::kSamplesPerFrame;
    vorx::BoundedVector<std::uint8_t> out;
    vorx::BoundedVector<std::uint16_t> lengths;
    const auto frameCount = static_cast<std::size_t>(frames);
    if (!assembler.reset(format) || !out.reserve(frameCount * vorx::largestFrameBytes(format)) ||
        !lengths.reserve(frameCount)) {
        return {};
    }
    std::size_t taken = 0;
    std::vector<std::int16_t> pass(values);
    // One pass past the last frame pushes out the bytes the engine keeps back.
    for (std::uint64_t index = 0; index <= frames && frames > 0; ++index) {
        // The buffer is reused, so without this a short last pass would repeat old samples, and
        // the passes after the input would not be silent.
        std::fill(pass.begin(), pass.end(), std::int16_t{0});
        const std::size_t first = static_cast<std::size_t>(index) * values;
        if (index < frames && first < samples.size()) {
            const std::size_t count = std::min(values, samples.size() - first);
            std::transform(samples.begin() + static_cast<std::ptrdiff_t>(first),
                           samples.begin() + static_cast<std::ptrdiff_t>(first + count), pass.begin(),
                           vorx::toEngineLevel);
        }
        std::size_t byteCount = 0;
        const std::uint8_t* bytes = engine.encodePass(pass.data(), &byteCount);
        if (bytes != nullptr && !assembler.append(bytes, byteCount)) return {};
        std::size_t now = 0;
        // The limit is the number of frames still wanted, so the extra pass cannot add one beyond
        // the computed count.
        if (!assembler.takeFrames(&out, &lengths, static_cast<std::size_t>(frames) - taken, &now)) return {};
        taken += now;
    }
    return taken == frames ? std::vector<std::uint8_t>(out.begin(), out.end()) : std::vector<std::uint8_t>();
}

}  // namespace continuous_encoding
