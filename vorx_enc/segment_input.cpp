/*
 * Moves used frame buffers from a segment's channel through a local batch into the budget,
 * signalling roomGrew_ only when giveBack() returns true.
 */
#include "segment_input.h"

#include <utility>

namespace vorx {

SegmentInput::SegmentInput(FrameChannel* channel, FrameBudget* budget, ChangeSignal* roomGrew)
    : channel_(channel), budget_(budget), roomGrew_(roomGrew) {}

void SegmentInput::prepare() { batch_.reserve(channel_->capacity()); }

void SegmentInput::passed(std::size_t pass) {
    batch_.push_back(channel_->takeBack(pass));
    // After 100 passed frames, twelve batches have gone back and the last 4 buffers wait for
    // giveBackAll().
    if (batch_.size() >= kGiveBackBatch) giveBackBatch();
}

void SegmentInput::giveBackBatch() {
    if (budget_->giveBack(&batch_)) roomGrew_->notifyChange();
}

void SegmentInput::giveBackAll() {
    giveBackBatch();
    // Within the room that prepare() made: at most a segment's frames.
    const std::size_t gathered = channel_->pushed();
    for (std::size_t pass = 0; pass < gathered; ++pass) {
        FrameBuffer left = channel_->takeBack(pass);
        // Empty where passed() already took the buffer, so none goes back twice.
        if (left) batch_.push_back(std::move(left));
    }
    giveBackBatch();
}

}  // namespace vorx
