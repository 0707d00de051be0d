#ifndef VORX_ENC_SEGMENT_INPUT_H
#define VORX_ENC_SEGMENT_INPUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "change_signal.h"
#include "frame_budget.h"
#include "frame_channel.h"
#include "stream_bounds.h"

namespace vorx {

// An engine's view of its segment's input: the frames one after another,
// and each buffer given back once the engine has passed it. Buffers go
// back in batches of kGiveBackBatch, so that the budget's lock is taken
// and the gathering thread woken once per batch, not per frame.
class SegmentInput {
public:
    SegmentInput(FrameChannel* channel, FrameBudget* budget, ChangeSignal* roomGrew);
    SegmentInput(const SegmentInput&) = delete;
    SegmentInput& operator=(const SegmentInput&) = delete;

    // Makes room for a batch. Throws std::bad_alloc: call it before the
    // first frame, while nothing is changed yet.
    void prepare();

    // Input frame `pass`, waiting until it is gathered; null past the
    // segment's last.
    std::int16_t* frame(std::size_t pass) { return channel_->frameAt(pass); }
    // The engine is done with input frame `pass`.
    void passed(std::size_t pass);
    // Every frame gathered; final once frame() has returned null.
    std::size_t framesGathered() const { return channel_->pushed(); }

    // Gives back the batch, and every frame that the engine never reached
    // (a failed segment's); only once the channel is closed.
    void giveBackAll();

private:
    void giveBackBatch();

    FrameChannel* channel_;
    FrameBudget* budget_;
    ChangeSignal* roomGrew_;
    std::vector<FrameBuffer> batch_;
};

}  // namespace vorx

#endif
