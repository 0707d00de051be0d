#include "segment_pipeline.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "vorx_enc/vorx_enc.h"
#include "segment_grid.h"

namespace vorx {
namespace {

// With evenly spread workers each holds half a segment's input on average;
// beyond that, one segment more for the one being gathered, the frames it
// shares with the next, and the frame being filled. With no thread the
// stream holds one segment at a time.
std::size_t mostBuffersFor(unsigned workers) {
    const auto segment = static_cast<std::size_t>(kSegmentInputFrames);
    const auto shared = static_cast<std::size_t>(kPrimingFrames);
    const std::size_t spread = workers > 1 ? workers * (segment / 2) : 0;
    return spread + segment + shared + 1;
}

bool isComplete(const Segment* segment) { return segment->complete; }

}  // namespace

SegmentPipeline::SegmentPipeline(const StreamFormat& format, unsigned workers)
    : format_(format),
      valuesPerFrame_(std::size_t{kSamplesPerFrame} * channelCount(format.mode)),
      workers_(workers == 0 ? 1 : workers),
      mostInFlight_(workers_ == 1 ? 1 : 2 * workers_),
      mostBuffers_(mostBuffersFor(workers_)) {
    // Room for every buffer, so that giving one back never allocates.
    spare_.reserve(mostBuffers_);
}

void SegmentPipeline::stop() {
    {
        // Under the lock, so that no worker can miss it between its check
        // and its wait.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workWaiting_.notify_all();
    inputArrived_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

FrameBuffer SegmentPipeline::takeBuffer() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Without a thread nobody could return one; the stream then holds no
    // more than the bound anyway.
    while (!threads_.empty()) {
        encodeGivenBack(&lock);
        if (buffersOut_ < mostBuffers_) break;
        bufferReturned_.wait(lock, [this] { return buffersOut_ < mostBuffers_ || givenBackReady(); });
    }
    FrameBuffer buffer;
    if (spare_.empty()) buffer.reset(new (std::nothrow) std::int16_t[valuesPerFrame_]);
    if (!buffer) {
        // Short of memory, a frame that an engine gives back does as well.
        waitForSpare(&lock);
        buffer = std::move(spare_.back());
        spare_.pop_back();
    }
    ++buffersOut_;
    return buffer;
}

// Under the lock, which it gives up while it waits. Throws std::bad_alloc
// when no frame is on its way back.
void SegmentPipeline::waitForSpare(std::unique_lock<std::mutex>* lock) {
    for (;;) {
        encodeGivenBack(lock);
        if (!spare_.empty()) return;
        if (!frameOnItsWay()) throw std::bad_alloc();
        bufferReturned_.wait(*lock);
    }
}

// Under the lock. True while a segment that a worker has, or will take
// without waiting for the caller, still holds an input frame. The given
// back ones left after encodeGivenBack wait for the caller's input.
bool SegmentPipeline::frameOnItsWay() const {
    if (threads_.empty()) return false;
    for (const std::unique_ptr<Segment>& segment : inFlight_) {
        if (segment->finished || std::find(givenBack_.begin(), givenBack_.end(), segment.get()) != givenBack_.end()) {
            continue;
        }
        for (const FrameBuffer& frame : segment->input) {
            if (frame) return true;
        }
    }
    return false;
}

Segment* SegmentPipeline::begin(std::unique_ptr<Segment> segment, std::vector<std::unique_ptr<Segment>>* done) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        encodeGivenBack(&lock);
        takeFinishedHeads(done);
        if (inFlight_.size() < mostInFlight_) break;
        segmentFinished_.wait(lock);
    }
    Segment* handedIn = segment.get();
    handedIn->input.resize(static_cast<std::size_t>(kSegmentInputFrames));
    inFlight_.push_back(std::move(segment));
    if (haveWorker()) {
        waiting_.push_back(handedIn);
        ++unfinished_;
        workWaiting_.notify_one();
    }
    return handedIn;
}

void SegmentPipeline::deliver(Segment* segment, FrameBuffer frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A segment that failed takes no more.
    if (segment->finished || segment->delivered == segment->input.size()) {
        recycle(&frame);
        return;
    }
    segment->input[segment->delivered++] = std::move(frame);
    inputArrived_.notify_all();
}

void SegmentPipeline::complete(Segment* segment, std::size_t framesKept) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        segment->framesKept = framesKept;
        segment->complete = true;
        inputArrived_.notify_all();
        if (!threads_.empty()) {
            encodeGivenBack(&lock);
            return;
        }
    }
    // No thread exists, so nothing else touches the pipeline.
    encodeSegment(format_, stopping_, this, segment);
    std::lock_guard<std::mutex> lock(mutex_);
    markFinished(segment);
}

void SegmentPipeline::collect(std::vector<std::unique_ptr<Segment>>* done) {
    std::unique_lock<std::mutex> lock(mutex_);
    encodeGivenBack(&lock);
    takeFinishedHeads(done);
}

void SegmentPipeline::finish(std::vector<std::unique_ptr<Segment>>* done) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        encodeGivenBack(&lock);
        if (unfinished_ == 0 && givenBack_.empty()) break;
        segmentFinished_.wait(lock);
    }
    takeFinishedHeads(done);
}

// Under the lock. Its input is whole, so the calling thread can take it;
// false when even the note of that cannot be made.
bool SegmentPipeline::giveBack(Segment* segment) {
    try {
        givenBack_.push_back(segment);
    } catch (const std::bad_alloc&) {
        return false;
    }
    segmentFinished_.notify_all();
    bufferReturned_.notify_all();
    return true;
}

// Under the lock. A segment given back is encoded once it is complete: the
// one being gathered waits for its last frame.
bool SegmentPipeline::givenBackReady() const {
    return std::any_of(givenBack_.begin(), givenBack_.end(), isComplete);
}

// Under the lock, which it gives up while it encodes.
void SegmentPipeline::encodeGivenBack(std::unique_lock<std::mutex>* lock) {
    for (;;) {
        const auto ready = std::find_if(givenBack_.begin(), givenBack_.end(), isComplete);
        if (ready == givenBack_.end()) return;
        Segment* segment = *ready;
        givenBack_.erase(ready);
        lock->unlock();
        encodeSegment(format_, stopping_, this, segment);
        lock->lock();
        markFinished(segment);
    }
}

std::int16_t* SegmentPipeline::frame(Segment* segment, std::size_t pass) {
    std::unique_lock<std::mutex> lock(mutex_);
    inputArrived_.wait(lock, [&] { return stopping_ || pass < segment->delivered || segment->complete; });
    if (stopping_ || pass >= segment->delivered) return nullptr;
    return segment->input[pass].get();
}

void SegmentPipeline::release(Segment* segment, std::size_t pass) {
    std::lock_guard<std::mutex> lock(mutex_);
    segment->inputPassed = true;
    recycle(&segment->input[pass]);
}

// Starts a thread while there are fewer than the segments that want one.
// Without any thread (one worker, or none could be started) the stream's
// own thread encodes each segment once it is complete.
bool SegmentPipeline::haveWorker() {
    if (workers_ > 1 && threads_.size() < workers_ && threads_.size() <= unfinished_ && !threadsFailed_) {
        try {
            threads_.emplace_back(&SegmentPipeline::work, this);
        } catch (const std::exception&) {
            // No more threads (a system limit, or memory): those that run
            // take every segment.
            threadsFailed_ = true;
        }
    }
    return !threads_.empty();
}

void SegmentPipeline::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        workWaiting_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        Segment* segment = waiting_.front();
        waiting_.pop_front();
        lock.unlock();
        const ResultCode result = encodeSegment(format_, stopping_, this, segment);
        lock.lock();
        --unfinished_;
        if (result == kVorxOutOfMemory && !segment->inputPassed && !stopping_ && giveBack(segment)) continue;
        markFinished(segment);
    }
}

// Under the lock. Whatever input a failed segment still holds goes back.
void SegmentPipeline::markFinished(Segment* segment) {
    for (FrameBuffer& frame : segment->input) {
        if (frame) recycle(&frame);
    }
    segment->finished = true;
    segmentFinished_.notify_all();
}

// Under the lock.
void SegmentPipeline::recycle(FrameBuffer* frame) {
    --buffersOut_;
    try {
        spare_.push_back(std::move(*frame));
    } catch (const std::bad_alloc&) {
        // Kept by nobody: a later frame allocates its own.
    }
    frame->reset();
    bufferReturned_.notify_one();
}

void SegmentPipeline::takeFinishedHeads(std::vector<std::unique_ptr<Segment>>* done) {
    while (!inFlight_.empty() && inFlight_.front()->finished) {
        done->push_back(std::move(inFlight_.front()));
        inFlight_.pop_front();
    }
}

}  // namespace vorx
