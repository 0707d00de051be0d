#ifndef VORX_ENC_SEGMENT_JOB_H
#define VORX_ENC_SEGMENT_JOB_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "frame_channel.h"

namespace vorx {

// What an engine made of a segment. Written by the one thread that
// encodes it, before the job is marked done; read only after that.
struct SegmentOutput {
    ResultCode result = kResultOk;
    std::vector<std::uint8_t> frames;  // the kept frames, checked and mended
    std::size_t framesKept = 0;
};

// One segment of a stream (see segment_grid.h) on its way through the
// pipeline. Each part has one rule: the input goes through its channel,
// the output is published by `done`, and `claimed` says that an engine
// has taken it on.
struct SegmentJob {
    explicit SegmentJob(std::size_t inputFrames) : input(inputFrames) {}

    // Ready for segment `segmentIndex`: a new job, or one handed out
    // before, whose buffers are kept so that a long stream does not
    // allocate them again for every segment.
    void reset(std::uint64_t segmentIndex, std::size_t dropped) {
        index = segmentIndex;
        framesDropped = dropped;
        input.reopen();
        output.result = kResultOk;
        output.frames.clear();
        output.framesKept = 0;
        claimed.store(false, std::memory_order_relaxed);
        done.store(false, std::memory_order_relaxed);
    }

    std::uint64_t index = 0;
    std::size_t framesDropped = 0;  // known from the start
    FrameChannel input;
    SegmentOutput output;
    std::atomic<bool> claimed{false};
    std::atomic<bool> done{false};
};

}  // namespace vorx

#endif
