#ifndef VORX_ENC_SEGMENT_H
#define VORX_ENC_SEGMENT_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "mpeg_frame.h"

namespace vorx {

// One frame of input, interleaved, already at the engine's level.
using FrameBuffer = std::unique_ptr<std::int16_t[]>;

// One segment of a stream (see segment_grid.h). Its input arrives a frame
// at a time while the stream gathers it, and each frame goes back to the
// pipeline once its engine has passed it, so an engine may start before
// the last of its input is there.
struct Segment {
    std::uint64_t index = 0;
    std::size_t framesDropped = 0;  // known from the start

    // Under the pipeline's lock.
    std::vector<FrameBuffer> input;  // one slot per input frame
    std::size_t delivered = 0;       // input frames gathered so far
    bool complete = false;           // no more input; framesKept is final
    std::size_t framesKept = 0;
    bool finished = false;           // result and frames are final
    bool inputPassed = false;        // an engine has given back an input frame

    // Filled by encodeSegment.
    ResultCode result = 0;
    std::vector<std::uint8_t> frames;  // the kept frames, checked and mended
};

// Where an engine takes its segment's input from.
class SegmentInput {
public:
    // Input frame `pass` of the segment, waiting until it is gathered; null
    // once the segment is complete and has no such frame, or the stream is
    // being stopped.
    virtual std::int16_t* frame(Segment* segment, std::size_t pass) = 0;
    // The engine is done with input frame `pass`.
    virtual void release(Segment* segment, std::size_t pass) = 0;

protected:
    ~SegmentInput() = default;
};

// Encodes the segment with an engine of its own. On kVorxOk, frames holds
// exactly framesKept frames; otherwise the reason, and frames is empty.
// Gives up early, with a failure, once *stop is set.
ResultCode encodeSegment(const StreamFormat& format, const std::atomic<bool>& stop, SegmentInput* input,
                         Segment* segment);

}  // namespace vorx

#endif
