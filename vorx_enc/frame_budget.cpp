/*
 * Keeps a count of the buffers that are out and recycles the rest. A buffer goes from giveBack
 * into the locked spares, by swap into the taker's cache, and out again through take.
 */
#include "frame_budget.h"

#include <new>
#include <utility>

namespace vorx {

FrameBudget::FrameBudget(std::size_t valuesPerFrame, std::size_t mostOut)
    : valuesPerFrame_(valuesPerFrame), mostOut_(mostOut) {}

FrameBuffer FrameBudget::take() {
    const std::size_t out = out_.load(std::memory_order_acquire);
    if (out >= mostOut_) return nullptr;
    if (cache_.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        cache_.swap(spares_);
    }
    FrameBuffer buffer;
    if (cache_.empty()) {
        buffer.reset(new std::int16_t[valuesPerFrame_]);
    } else {
        buffer = std::move(cache_.back());
        cache_.pop_back();
    }
    // Counted only once the buffer exists, so a failed allocation leaves the count alone. Since
    // the count was read, other threads can only have lowered it, so the bound still holds.
    out_.fetch_add(1, std::memory_order_acq_rel);
    if (out + 1 > highestOut()) highestOut_.store(out + 1, std::memory_order_relaxed);
    return buffer;
}

bool FrameBudget::giveBack(std::vector<FrameBuffer>* batch) {
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (FrameBuffer& buffer : *batch) {
            if (!buffer) continue;
            ++count;
            try {
                spares_.push_back(std::move(buffer));
            } catch (const std::bad_alloc&) {
                // Kept by nobody: a later frame allocates its own.
            }
        }
    }
    batch->clear();
    if (count == 0) return false;
    out_.fetch_sub(count, std::memory_order_acq_rel);
    return true;
}

}  // namespace vorx
