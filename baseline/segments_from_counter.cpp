/*
 * Encodes a stream's segments in parallel and joins them in order. Every thread claims segment
 * numbers from one atomic counter, fills its own input buffer, and writes only to the output slot
 * of the number it claimed, so the slots need no lock. They are read only after all threads have
 * been joined, and in index order, so which thread made which segment does not affect the result.
 */
#include "segments_from_counter.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "tag/info_frame.h"
#include "stream/read_settings.h"
#include "engine/segment_encoder.h"
#include "pipeline/segment_grid.h"
#include "engine/shine_engine.h"

namespace segments_from_counter {
namespace {

// Shared by all threads and not changed once they start. The samples stay the caller's, which is
// sound because encode joins its threads before returning.
struct Stream {
    vorx::StreamFormat format;
    const std::vector<std::int16_t>* samples = nullptr;
    std::size_t values = 0;          // per frame
    std::uint64_t frames = 0;        // audio frames of the whole stream
    std::uint64_t segments = 0;
};

// A segment's input frames, all gathered before its engine starts.
class GatheredInput final : public vorx::SegmentInput {
public:
    GatheredInput(std::int16_t* frames, std::size_t values, std::size_t count)
        : frames_(frames), values_(values), count_(count) {}
    // pass counts from the segment's own first frame, not the stream's; null marks the end of its
    // input.
    std::int16_t* frame(std::size_t pass) override { return pass < count_ ? frames_ + pass * values_ : nullptr; }
    // Nothing to release: the buffer stays whole until the encoder returns.
    void passed(std::size_t) override {}
    std::size_t framesGathered() const override { return count_; }

private:
    std::int16_t* frames_;
    std::size_t values_;
    std::size_t count_;
};

// Segment `index`'s input frames into *frames, scaled as the library scales
// them; silence past the samples. Returns their count.
std::size_t fill(const Stream& stream, std::uint64_t index, std::vector<std::int16_t>* frames) {
    const std::uint64_t first = vorx::segmentFirstFrame(index);
    const std::uint64_t end = std::min(stream.frames, vorx::segmentEnd(index));
    const std::vector<std::int16_t>& samples = *stream.samples;
    // The buffer still holds the thread's previous segment, so all of it is cleared before samples
    // are copied over the silence.
    std::fill(frames->begin(), frames->end(), std::int16_t{0});
    for (std::uint64_t frame = first; frame < end; ++frame) {
        std::int16_t* to = frames->data() + static_cast<std::size_t>(frame - first) * stream.values;
        const std::size_t from = static_cast<std::size_t>(frame) * stream.values;
        // False for frames that lie wholly past the samples, which exist because the stream's
        // length includes the engine and decoder delays.
        if (from < samples.size()) {
            const std::size_t count = std::min(stream.values, samples.size() - from);
            std::transform(samples.begin() + static_cast<std::ptrdiff_t>(from),
                           samples.begin() + static_cast<std::ptrdiff_t>(from + count), to, vorx::toEngineLevel);
        }
    }
    return static_cast<std::size_t>(end - first);
}

// Body of each thread, the caller's included: claims and encodes segments until the counter passes
// the last one. The input buffer is allocated once and reused for every segment.
void runEngine(const Stream& stream, std::atomic<std::uint64_t>* next,
               std::vector<vorx::SegmentOutput>* outputs) {
    const vorx::SegmentEncoder encoder = vorx::engineSegmentEncoder(stream.format);
    std::vector<std::int16_t> frames(static_cast<std::size_t>(vorx::kSegmentInputFrames) * stream.values);
    const std::atomic<bool> stop{false};
    for (;;) {
        // The atomic increment gives each index to one thread only. Each thread also draws one
        // index past the end before it returns, so the counter finishes above segments.
        const std::uint64_t index = next->fetch_add(1);
        if (index >= stream.segments) return;
        // fill never resizes frames, so the data pointer is valid whichever argument is evaluated
        // first.
        GatheredInput input(frames.data(), stream.values, fill(stream, index, &frames));
        vorx::SegmentOutput* output = &(*outputs)[static_cast<std::size_t>(index)];
        // An exception that left a thread's function would end the process, so running out of
        // memory is recorded in the segment's slot instead.
        try {
            encoder(input, static_cast<std::size_t>(vorx::segmentFramesDropped(index)), output, stop);
        } catch (const std::bad_alloc&) {
            output->result = kVorxOutOfMemory;
        }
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
    // The first segment covers kSegmentInputFrames, and each further one adds kSegmentFrames: 0
    // frames beyond the first give 1 segment, 1 up to kSegmentFrames give 2, and one more gives 3.
    stream.segments = (beyondFirst + vorx::kSegmentFrames - 1) / vorx::kSegmentFrames + 1;

    // Sized before the threads start and never resized, so the pointers they take to their slots
    // stay valid.
    std::vector<vorx::SegmentOutput> outputs(static_cast<std::size_t>(stream.segments));
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread serves as an engine too; with engines at 0 or 1 it
    // does all the work alone.
    for (unsigned i = 1; i < engines; ++i) threads.emplace_back(runEngine, std::cref(stream), &next, &outputs);
    runEngine(stream, &next, &outputs);
    for (std::thread& thread : threads) thread.join();

    std::vector<std::uint8_t> frames;
    for (const vorx::SegmentOutput& output : outputs) {
        // One failed segment discards everything, since the joined frames would otherwise have a
        // gap.
        if (output.result != kVorxOk) return {};
        frames.insert(frames.end(), output.frames.begin(), output.frames.end());
    }
    return frames;
}

}  // namespace segments_from_counter
