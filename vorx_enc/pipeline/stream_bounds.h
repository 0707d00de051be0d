#ifndef VORX_ENC_STREAM_BOUNDS_H
#define VORX_ENC_STREAM_BOUNDS_H

#include <cstddef>
#include <cstdint>

#include "mpeg/mpeg_frame.h"
#include "pipeline/segment_grid.h"

// Every bound of a stream, each derived here from the settings and the
// thread count, once, when the stream opens. The output buffer size is what
// beInitStream publishes: a constant of the settings and of
// VORX_ENC_THREADS, never of the machine, so a program sees the same figure
// everywhere.
namespace vorx {

// The segments handed in and not yet handed out, when threads encode them:
// twice the 15 workers that the measured machine runs, and a slow segment
// at the front does not stop the others. Any number of workers shares
// these; more than kSegmentsInFlight workers have nothing more to do.
constexpr std::size_t kSegmentsInFlight = 32;

// Engines give the buffers of the frames they have passed back in batches
// of this many, so that the lock is taken once per batch, not per frame.
constexpr std::size_t kGiveBackBatch = 8;

// With one thread the calling thread encodes each segment as it completes.
constexpr std::size_t segmentsInFlight(unsigned workers) { return workers > 1 ? kSegmentsInFlight : 1; }

// The input frames handed to the gathering thread and not yet given back by
// an engine. With evenly spread workers each holds half a segment's input
// on average, and a batch not yet given back; beyond that, one segment more
// for the one being gathered, the frames it shares with the next, the frame
// being filled and one to spare, so that the calling thread, encoding
// alone, never waits for itself.
constexpr std::size_t inputFramesOut(unsigned workers) {
    const auto segment = static_cast<std::size_t>(kSegmentInputFrames);
    const auto shared = static_cast<std::size_t>(kPrimingFrames);
    const std::size_t spread = workers > 1 ? workers * (segment / 2 + kGiveBackBatch) : 0;
    return spread + segment + shared + 2;
}

// The output buffer: every segment that one call can hand out, each at its
// most frames, and the Info frame of the first call. An encode call
// completes at most the segment being gathered, which is in flight
// already (a chunk is one frame of input); the codec's delay is less than
// a frame, so the flush begins at most one more, and completes it. With
// VORX_ENC_THREADS set to 1 one segment is in flight; otherwise as many as
// any thread count may have, so that the size is the machine's in no way.
constexpr std::uint64_t publishedOutputBufferSize(bool oneThreadSet, std::uint64_t largestFrameBytes,
                                                  std::uint64_t infoFrameBytes) {
    return infoFrameBytes + (segmentsInFlight(oneThreadSet ? 1 : 2) + 1) * kSegmentInputFrames * largestFrameBytes;
}

// The largest frame of any setting that the library takes: 320 kbit/s at
// 32 kHz, a whole number of bytes, so never padded. The Info frame is never
// larger than it.
constexpr std::uint64_t kLargestFrameBytesOfAnySetting = 144 * 320000 / 32000;
static_assert(144 * 320000 % 32000 == 0, "the largest frame is never padded");

// What no stream's published output buffer exceeds, for any setting and
// thread count.
constexpr std::uint64_t kLargestPublishedOutputBufferSize =
    publishedOutputBufferSize(false, kLargestFrameBytesOfAnySetting, kLargestFrameBytesOfAnySetting);
static_assert(kLargestPublishedOutputBufferSize == 4753440, "the bound the reference publishes");

// One stream's bounds, fixed at its opening.
struct StreamBounds {
    unsigned workers = 1;
    std::size_t segmentsInFlight = 1;
    std::size_t inputFramesOut = 0;
    std::size_t largestFrameBytes = 0;
    std::size_t infoFrameBytes = 0;
    std::uint32_t publishedOutputBufferSize = 0;
    std::uint32_t samplesPerChunk = 0;  // one frame of input, all channels
};

// `workers` 0 counts as 1.
StreamBounds streamBounds(const StreamFormat& format, unsigned workers, bool oneThreadSet);

}  // namespace vorx

#endif
