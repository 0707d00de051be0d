#ifndef VORX_ENC_FRAME_CHANNEL_H
#define VORX_ENC_FRAME_CHANNEL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "change_signal.h"
#include "frame_buffer.h"

namespace vorx {

// The input frames of one segment, from the thread that gathers them to
// the one engine that encodes them: one producer, one consumer, at most
// `capacity` frames, closed once the last is pushed.
//
// A frame is published by a store of the count, so neither side locks
// while the consumer is behind the producer; the consumer sleeps only once
// it has caught up, and the producer wakes it only then.
class FrameChannel {
public:
    explicit FrameChannel(std::size_t capacity);
    FrameChannel(const FrameChannel&) = delete;
    FrameChannel& operator=(const FrameChannel&) = delete;

    std::size_t capacity() const { return slots_.size(); }
    // Empty and open again, for the next segment; only once both sides are
    // done with it, and every frame was taken back.
    void reopen();

    // Producer. False, the frame left with the caller, when the channel is
    // full or closed.
    [[nodiscard]] bool push(FrameBuffer* frame);
    // No more frames follow; wakes a consumer waiting for one.
    void close();

    // Consumer. Frame `index`, waiting until it is pushed; null once the
    // channel is closed with fewer frames.
    std::int16_t* frameAt(std::size_t index);
    // The consumer is done with frame `index`; its buffer goes to the caller.
    FrameBuffer takeBack(std::size_t index);
    // Frames pushed; final once the channel is closed.
    std::size_t pushed() const { return pushed_.load(std::memory_order_acquire); }
    bool closed() const { return closed_.load(std::memory_order_acquire); }

private:
    std::vector<FrameBuffer> slots_;
    std::atomic<std::size_t> pushed_{0};
    std::atomic<bool> closed_{false};
    ChangeSignal changed_;
};

}  // namespace vorx

#endif
