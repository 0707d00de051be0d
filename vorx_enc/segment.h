#ifndef VORX_ENC_SEGMENT_H
#define VORX_ENC_SEGMENT_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder_contract.h"
#include "mpeg_frame.h"

namespace vorx {

// One segment of a stream (see segment_grid.h): its input, already at the
// engine's level, and, once encoded, its frames.
struct Segment {
    std::uint64_t index = 0;
    // Interleaved values from the segment's first frame on, whole frames:
    // framesDropped + framesKept of them.
    std::vector<std::int16_t> input;
    std::size_t framesDropped = 0;
    std::size_t framesKept = 0;

    // Filled by encodeSegment.
    ResultCode result = 0;
    std::vector<std::uint8_t> frames;  // the kept frames, checked and mended
    bool finished = false;             // under the pipeline's lock
};

// Encodes the segment with an engine of its own. On kVorxOk, frames holds
// exactly framesKept frames; otherwise the reason, and frames is empty.
// Gives up early, with a failure, once *stop is set.
ResultCode encodeSegment(const StreamFormat& format, const std::atomic<bool>& stop, Segment* segment);

}  // namespace vorx

#endif
