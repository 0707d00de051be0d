#ifndef VORX_ENC_FRAME_BUDGET_H
#define VORX_ENC_FRAME_BUDGET_H

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "frame_buffer.h"

namespace vorx {

// The input bound of a stream: the frame buffers handed to the gathering
// thread and not yet given back by an engine number at most `mostOut`.
// Buffers are recycled. The gathering thread takes them from a cache of
// its own and refills it from the spares in one swap; engines give them
// back in batches, so the lock is taken once per batch, not per frame.
//
// One thread takes; any thread gives back. Taking never waits: the caller
// waits for room (roomChanged), since it has other things to watch too.
class FrameBudget {
public:
    FrameBudget(std::size_t valuesPerFrame, std::size_t mostOut);
    FrameBudget(const FrameBudget&) = delete;
    FrameBudget& operator=(const FrameBudget&) = delete;

    std::size_t mostOut() const { return mostOut_; }
    bool hasRoom() const { return out_.load(std::memory_order_acquire) < mostOut_; }

    // A buffer when there is room, else null. Throws std::bad_alloc when a
    // new one cannot be made.
    [[nodiscard]] FrameBuffer take();
    // Gives back every buffer of *batch (null ones are skipped) and empties
    // it. True when the room grew, so that the caller can wake the taker.
    bool giveBack(std::vector<FrameBuffer>* batch);

    // The most buffers that were ever out at once: what the bound held.
    std::size_t highestOut() const { return highestOut_.load(std::memory_order_relaxed); }
    std::size_t out() const { return out_.load(std::memory_order_acquire); }

private:
    const std::size_t valuesPerFrame_;
    const std::size_t mostOut_;
    std::atomic<std::size_t> out_{0};
    std::atomic<std::size_t> highestOut_{0};  // set by the taker, read by tests
    std::vector<FrameBuffer> cache_;    // the taker's own
    std::mutex mutex_;
    std::vector<FrameBuffer> spares_;   // under mutex_
};

}  // namespace vorx

#endif
