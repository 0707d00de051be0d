#ifndef VORX_ENC_SEGMENTS_IN_FLIGHT_H
#define VORX_ENC_SEGMENTS_IN_FLIGHT_H

#include <cstddef>
#include <cstdint>

#include "segment_grid.h"

// How many segments a stream has in flight, and so how large its output
// buffer is. Both are constants of the settings and of VORX_ENC_THREADS,
// never of the machine, so a program sees the same figures everywhere.
namespace vorx {

// The segments handed in and not yet handed out, when threads encode them:
// twice the 15 workers that the measured machine runs, and a slow segment
// at the front does not stop the others. Any number of workers shares
// these; more than kSegmentsInFlight workers have nothing more to do.
constexpr std::size_t kSegmentsInFlight = 32;

// With one thread the calling thread encodes each segment as it completes.
constexpr std::size_t segmentsInFlight(unsigned workers) { return workers > 1 ? kSegmentsInFlight : 1; }

// The output buffer: every segment that one call can hand out, each at its
// most frames, and the Info frame of the first call. An encode call
// completes at most the segment being gathered, which is in flight
// already (a chunk is one frame of input); the codec's delay is less than
// a frame, so the flush begins at most one more, and completes it.
constexpr std::uint64_t outputBufferBytes(unsigned workers, std::uint64_t largestFrameBytes,
                                          std::uint64_t infoFrameBytes) {
    return infoFrameBytes + (segmentsInFlight(workers) + 1) * kSegmentInputFrames * largestFrameBytes;
}

// The largest frame of any setting that the library takes: 320 kbit/s at
// 32 kHz, padded. The Info frame is never larger than it.
constexpr std::uint64_t kLargestFrameBytesOfAnySetting = 144 * 320000 / 32000 + 1;

// What no stream's output buffer exceeds, for any setting and thread count.
constexpr std::uint64_t kLargestOutputBufferBytes =
    outputBufferBytes(2, kLargestFrameBytesOfAnySetting, kLargestFrameBytesOfAnySetting);

}  // namespace vorx

#endif
