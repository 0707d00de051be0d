#include "segments_from_counter.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "change_signal.h"
#include "frame_budget.h"
#include "frame_channel.h"
#include "tag/info_frame.h"
#include "stream/read_settings.h"
#include "segment_encoder.h"
#include "segment_grid.h"
#include "shine_engine.h"

namespace segments_from_counter {
namespace {

struct Stream {
    vorx::StreamFormat format;
    const std::vector<std::int16_t>* samples = nullptr;
    std::size_t values = 0;          // per frame
    std::uint64_t frames = 0;        // audio frames of the whole stream
    std::uint64_t segments = 0;
};

// Segment `index`'s input frames, scaled as the library scales them, into
// its channel; silence past the samples.
void fill(const Stream& stream, std::uint64_t index, vorx::FrameBudget* budget, vorx::FrameChannel* channel) {
    const std::uint64_t first = vorx::segmentFirstFrame(index);
    const std::uint64_t end = std::min(stream.frames, vorx::segmentEnd(index));
    const std::vector<std::int16_t>& samples = *stream.samples;
    for (std::uint64_t frame = first; frame < end; ++frame) {
        vorx::FrameBuffer buffer = budget->take();
        std::fill(buffer.get(), buffer.get() + stream.values, std::int16_t{0});
        const std::size_t from = static_cast<std::size_t>(frame) * stream.values;
        if (from < samples.size()) {
            const std::size_t count = std::min(stream.values, samples.size() - from);
            std::transform(samples.begin() + static_cast<std::ptrdiff_t>(from),
                           samples.begin() + static_cast<std::ptrdiff_t>(from + count), buffer.get(),
                           vorx::toEngineLevel);
        }
        channel->push(&buffer);
    }
    channel->close();
}

void runEngine(const Stream& stream, std::atomic<std::uint64_t>* next,
               std::vector<vorx::SegmentOutput>* outputs) {
    const vorx::SegmentEncoder encoder = vorx::engineSegmentEncoder(stream.format);
    vorx::FrameBudget budget(stream.values, static_cast<std::size_t>(vorx::kSegmentInputFrames));
    vorx::ChangeSignal unused;
    const std::atomic<bool> stop{false};
    for (;;) {
        const std::uint64_t index = next->fetch_add(1);
        if (index >= stream.segments) return;
        vorx::FrameChannel channel(static_cast<std::size_t>(vorx::kSegmentInputFrames));
        fill(stream, index, &budget, &channel);
        vorx::SegmentInput input(&channel, &budget, &unused);
        vorx::SegmentOutput* output = &(*outputs)[static_cast<std::size_t>(index)];
        try {
            encoder(input, static_cast<std::size_t>(vorx::segmentFramesDropped(index)), output, stop);
        } catch (const std::bad_alloc&) {
            output->result = kVorxOutOfMemory;
        }
        input.giveBackAll();
    }
}

}  // namespace

std::vector<std::uint8_t> encode(const StreamSettings& settings, const std::vector<std::int16_t>& samples,
                                 unsigned engines) {
    Stream stream;
    if (vorx::readSettings(settings, &stream.format) != kVorxOk || samples.empty()) return {};
    stream.samples = &samples;
    const unsigned channels = vorx::channelCount(stream.format.mode);
    stream.values = std::size_t{vorx::kSamplesPerFrame} * channels;
    const std::uint64_t fed = (samples.size() + channels - 1) / channels;
    stream.frames = (fed + vorx::kEngineDelay + vorx::kDecoderDelay + vorx::kSamplesPerFrame - 1) /
                    vorx::kSamplesPerFrame;
    // The last segment is the first that reaches the stream's end.
    const std::uint64_t beyondFirst = stream.frames > vorx::kSegmentInputFrames ? stream.frames - vorx::kSegmentInputFrames : 0;
    stream.segments = (beyondFirst + vorx::kSegmentFrames - 1) / vorx::kSegmentFrames + 1;

    std::vector<vorx::SegmentOutput> outputs(static_cast<std::size_t>(stream.segments));
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < engines; ++i) threads.emplace_back(runEngine, std::cref(stream), &next, &outputs);
    runEngine(stream, &next, &outputs);
    for (std::thread& thread : threads) thread.join();

    std::vector<std::uint8_t> frames;
    for (const vorx::SegmentOutput& output : outputs) {
        if (output.result != kVorxOk) return {};
        frames.insert(frames.end(), output.frames.begin(), output.frames.end());
    }
    return frames;
}

}  // namespace segments_from_counter
