#include "segment_pipeline.h"

#include <new>
#include <utility>

#include "vorx_enc/vorx_enc.h"
#include "segment_grid.h"
#include "stream_bounds.h"

namespace vorx {
SegmentPipeline::SegmentPipeline(SegmentEncoder encoder, std::size_t valuesPerFrame, unsigned workers)
    : encoder_(std::move(encoder)),
      workers_(workers == 0 ? 1 : workers),
      mostInFlight_(vorx::segmentsInFlight(workers_)),
      budget_(valuesPerFrame, inputFramesOut(workers_)) {
    pool_.setOnRetire([this] { callerWakes_.notifyChange(); });
}

void SegmentPipeline::start() {
    started_ = true;
    mayStartThreads_ = workers_ > 1 && pool_.reserve(workers_);
}

template <typename Ready>
void SegmentPipeline::waitUntil(Ready ready) {
    // Without a thread, the segments that would free what is waited for
    // are this thread's to encode.
    for (;;) {
        if (ready()) return;
        if (callerMustEncode()) {
            encodeHere();
            continue;
        }
        callerWakes_.waitUntil([&] { return ready() || callerMustEncode(); });
    }
}

FrameBuffer SegmentPipeline::takeBuffer() {
    waitUntil([this] { return budget_.hasRoom(); });
    return budget_.take();
}

void SegmentPipeline::makeRoomForSegment(std::vector<std::unique_ptr<SegmentJob>>* out) {
    handOutDone(out);
    while (inFlight_.size() >= mostInFlight_) {
        SegmentJob* oldest = inFlight_.front().get();
        waitUntil([oldest] { return oldest->done.load(std::memory_order_acquire); });
        handOutDone(out);
    }
}

bool SegmentPipeline::beginSegment(std::uint64_t index, std::size_t framesDropped) {
    if (inFlight_.size() >= mostInFlight_) return false;
    std::unique_ptr<SegmentJob> job;
    if (spareJobs_.empty()) {
        job.reset(new SegmentJob(static_cast<std::size_t>(kSegmentInputFrames)));
    } else {
        job = std::move(spareJobs_.back());
        spareJobs_.pop_back();
    }
    job->reset(index, framesDropped);
    SegmentJob* begun = job.get();
    inFlight_.push_back(std::move(job));
    if (inFlight_.size() > highestSegmentsInFlight()) highestInFlight_.store(inFlight_.size(), std::memory_order_relaxed);
    gathering_ = begun;
    try {
        submit(begun);
    } catch (const std::bad_alloc&) {
        inFlight_.pop_back();
        gathering_ = nullptr;
        throw;
    }
    return true;
}

void SegmentPipeline::submit(SegmentJob* job) {
    // Without a thread the calling thread encodes it (encodeHere). Which
    // thread encodes a segment is settled by who claims it first, so a
    // task left queued when the last thread retired finds nothing to do;
    // none is queued once no thread is left to run it.
    startThreadIfWanted();
    if (pool_.running() == 0) return;
    pool_.submit([this, job] { encodeOnWorker(this, job); });
}

// Threads start as segments come, while fewer run than are in flight, so a
// short stream starts no more than it has segments; once the system gives
// none, no more are tried.
void SegmentPipeline::startThreadIfWanted() {
    if (!mayStartThreads_ || pool_.started() >= workers_ || pool_.started() >= inFlight_.size()) return;
    if (!pool_.startOne()) mayStartThreads_ = false;
}

void SegmentPipeline::deliver(FrameBuffer frame) {
    // A segment that failed early may take no more: its frame goes back.
    if (gathering_ == nullptr || !gathering_->input.push(&frame)) {
        std::vector<FrameBuffer> one;
        one.push_back(std::move(frame));
        if (budget_.giveBack(&one)) callerWakes_.notifyChange();
    }
}

void SegmentPipeline::completeSegment() {
    if (gathering_ == nullptr) return;
    gathering_->input.close();
    gathering_ = nullptr;
    // The one-thread path: encoded here and now, while its input is warm.
    while (callerMustEncode()) encodeHere();
}

// A worker may run out of memory before the first frame: the pool then
// puts the task back for another thread, and the segment is untouched.
void SegmentPipeline::encodeOnWorker(SegmentPipeline* pipeline, SegmentJob* job) {
    if (!claim(job)) return;  // the calling thread took it on
    try {
        pipeline->encode(job);
    } catch (const std::bad_alloc&) {
        job->claimed.store(false, std::memory_order_release);
        throw;
    }
}

bool SegmentPipeline::claim(SegmentJob* job) {
    bool unclaimed = false;
    return job->claimed.compare_exchange_strong(unclaimed, true, std::memory_order_acq_rel);
}

void SegmentPipeline::encode(SegmentJob* job) {
    SegmentInput input(&job->input, &budget_, &callerWakes_);
    encoder_(input, job->framesDropped, &job->output, stopping_);
    if (job->output.result != kResultOk) {
        // The engine gave up, or was stopped: whatever it did not reach
        // goes back, now and once no more comes.
        input.giveBackAll();
        job->input.frameAt(job->input.capacity());
    }
    input.giveBackAll();
    markDone(job);
}

void SegmentPipeline::markDone(SegmentJob* job) {
    job->done.store(true, std::memory_order_release);
    callerWakes_.notifyChange();
}

// The oldest segment that no engine has taken on, if any.
SegmentJob* SegmentPipeline::oldestUnclaimed() const {
    for (const std::unique_ptr<SegmentJob>& job : inFlight_) {
        if (!job->claimed.load(std::memory_order_acquire)) return job.get();
    }
    return nullptr;
}

// The oldest segment that no engine has taken on is complete, and no
// thread will take it: none runs, or the one left waits for the input of
// the segment being gathered (its peers retired, their segments put back),
// which this thread cannot feed while it waits. This thread then encodes
// it; it never takes one that waits for its own input.
bool SegmentPipeline::callerMustEncode() const {
    const unsigned running = pool_.running();
    if (running > 1) return false;
    if (running == 1 && !(gathering_ != nullptr && gathering_->claimed.load(std::memory_order_acquire))) {
        return false;
    }
    const SegmentJob* oldest = oldestUnclaimed();
    return oldest != nullptr && oldest->input.closed();
}

void SegmentPipeline::encodeHere() {
    SegmentJob* oldest = oldestUnclaimed();
    if (oldest == nullptr || !claim(oldest)) return;
    try {
        encode(oldest);
    } catch (const std::bad_alloc&) {
        // Short of memory here too: the segment fails, and the stream with it.
        oldest->output.result = kVorxOutOfMemory;
        SegmentInput input(&oldest->input, &budget_, &callerWakes_);
        input.giveBackAll();
        markDone(oldest);
    }
}

void SegmentPipeline::waitForAll() {
    waitUntil([this] {
        for (const std::unique_ptr<SegmentJob>& job : inFlight_) {
            if (!job->done.load(std::memory_order_acquire)) return false;
        }
        return true;
    });
}

void SegmentPipeline::handOutDone(std::vector<std::unique_ptr<SegmentJob>>* out) {
    while (!inFlight_.empty() && inFlight_.front()->done.load(std::memory_order_acquire)) {
        out->push_back(std::move(inFlight_.front()));
        inFlight_.pop_front();
    }
}

void SegmentPipeline::recycle(std::unique_ptr<SegmentJob> job) {
    // As many as may be in flight, and the one being begun.
    if (spareJobs_.size() > mostInFlight_) return;
    try {
        spareJobs_.push_back(std::move(job));
    } catch (const std::bad_alloc&) {
        // Freed with `job`: the next segment allocates its own.
    }
}

void SegmentPipeline::stopAndJoin() {
    if (stopped_) return;
    stopping_.store(true, std::memory_order_relaxed);
    // An engine waiting for input that will never come is let go.
    for (const std::unique_ptr<SegmentJob>& job : inFlight_) job->input.close();
    pool_.stopAndJoin();
    stopped_ = true;
}

void SegmentPipeline::abandon() {
    pool_.abandon();
    stopped_ = true;
}

}  // namespace vorx
