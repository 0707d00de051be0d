/*
 * Hands frames over through slots filled in index order, with the count as the point of
 * publication: push writes the slot before the count, frameAt reads the count before the slot.
 */
#include "frame_channel.h"

#include <utility>

namespace vorx {

FrameChannel::FrameChannel(std::size_t capacity) : slots_(capacity) {}

bool FrameChannel::push(FrameBuffer* frame) {
    const std::size_t count = pushed_.load(std::memory_order_relaxed);
    if (closed_.load(std::memory_order_relaxed) || count == slots_.size()) return false;
    slots_[count] = std::move(*frame);
    pushed_.store(count + 1, std::memory_order_release);
    changed_.notifyChange();
    return true;
}

void FrameChannel::close() {
    closed_.store(true, std::memory_order_release);
    changed_.notifyChange();
}

std::int16_t* FrameChannel::frameAt(std::size_t index) {
    changed_.waitUntil([&] { return index < pushed() || closed(); });
    // Pushed before the close, if at all: read the count again after it.
    return index < pushed() ? slots_[index].get() : nullptr;
}

void FrameChannel::reopen() {
    pushed_.store(0, std::memory_order_relaxed);
    closed_.store(false, std::memory_order_relaxed);
}

// Empties the slot but leaves the count, so frameAt gives null for this index until the channel is
// reopened and refilled.
FrameBuffer FrameChannel::takeBack(std::size_t index) { return std::move(slots_[index]); }

}  // namespace vorx
