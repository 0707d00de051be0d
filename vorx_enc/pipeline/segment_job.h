#ifndef VORX_ENC_SEGMENT_JOB_H
#define VORX_ENC_SEGMENT_JOB_H

#include <cstddef>
#include <cstdint>

#include "vorx_enc/vorx_enc.h"
#include "bounded_vector.h"
#include "pipeline/frame_buffer.h"

namespace vorx {

// What an engine made of a segment: the kept frames one after another,
// checked and mended, and the length of each, so that nobody reads their
// headers again. Written by the one thread that encodes the segment, read
// only once its job is done.
struct SegmentOutput {
    ResultCode result = kResultOk;
    BoundedVector<std::uint8_t> frames;          // room taken by the engine
    BoundedVector<std::uint16_t> frameLengths;
    std::uint16_t crc = 0;  // of `frames`, from 0, made beside them
};

// One entry of a stream's job table (see SegmentPipeline): a segment of the
// segment grid on its way from the gathering thread to an engine and back.
// Everything but `output` and the input frames below `pushed` is guarded by
// the pipeline's mutex; those belong to the engine that took the job.
struct SegmentJob {
    enum class State { kQueued, kEncoding, kDone };

    // Room for a segment's input frames; false without memory for it.
    [[nodiscard]] bool prepare(std::size_t inputFrames) { return input.reserve(inputFrames) && input.resize(inputFrames); }

    // Ready for segment `segmentIndex`: a new job, or one handed out before,
    // whose buffers are kept so that a long stream does not allocate them
    // again for every segment.
    void reset(std::uint64_t segmentIndex, std::size_t dropped) {
        index = segmentIndex;
        framesDropped = dropped;
        pushed = 0;
        complete = false;
        engineWaits = false;
        state = State::kQueued;
        output.result = kResultOk;
        output.frames.clear();
        output.frameLengths.clear();
        output.crc = 0;
    }

    std::uint64_t index = 0;
    std::size_t framesDropped = 0;    // known from the start
    BoundedVector<FrameBuffer> input;  // a segment's input frames at most
    std::size_t pushed = 0;           // input frames gathered so far
    bool complete = false;            // no more input frames come
    bool engineWaits = false;         // its engine waits for the next frame
    State state = State::kQueued;     // kQueued: no engine has it yet
    SegmentOutput output;
};

}  // namespace vorx

#endif
