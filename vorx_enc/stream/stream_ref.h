#ifndef VORX_ENC_STREAM_REF_H
#define VORX_ENC_STREAM_REF_H

#include <atomic>
#include <new>
#include <utility>

#include "plain_allocation.h"
#include "stream/encoder_stream.h"

namespace vorx {

// Shared ownership of an EncoderStream, with the count beside the stream in
// one allocation that can fail without throwing: a stream released by one
// thread stays alive for a call that another thread is still making on it.
class StreamRef {
public:
    StreamRef() = default;
    ~StreamRef() { reset(); }
    StreamRef(const StreamRef& other) noexcept : box_(other.box_) {
        if (box_ != nullptr) box_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    StreamRef(StreamRef&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
    StreamRef& operator=(StreamRef other) noexcept {
        std::swap(box_, other.box_);
        return *this;
    }

    // A new stream; empty when there is no memory for it.
    static StreamRef make() {
        StreamRef made;
        made.box_ = makePlain<Box>();
        return made;
    }

    explicit operator bool() const { return box_ != nullptr; }
    EncoderStream* get() const { return &box_->stream; }
    EncoderStream* operator->() const { return get(); }

    void reset() {
        if (box_ != nullptr && box_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroyPlain(box_);
        box_ = nullptr;
    }
    // Lets go without touching the count or the stream: for a fork child,
    // whose streams belong to the parent's threads.
    void abandon() { box_ = nullptr; }

private:
    struct Box {
        EncoderStream stream;
        std::atomic<unsigned> refs{1};
    };
    Box* box_ = nullptr;
};

}  // namespace vorx

#endif
