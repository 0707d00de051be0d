#include "segment_pipeline.h"

#include <exception>
#include <new>
#include <utility>

namespace vorx {

SegmentPipeline::SegmentPipeline(const StreamFormat& format, unsigned workers)
    : format_(format), workers_(workers == 0 ? 1 : workers), mostInFlight_(workers_ == 1 ? 1 : 2 * workers_) {}

SegmentPipeline::~SegmentPipeline() {
    {
        // Under the lock, so that no worker can miss it between its check
        // and its wait.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workWaiting_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::vector<std::int16_t> SegmentPipeline::spareInput() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return {};
    std::vector<std::int16_t> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void SegmentPipeline::advance(std::unique_ptr<Segment> next, std::vector<std::unique_ptr<Segment>>* done) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (next) {
        waitForRoom(lock, done);
        Segment* segment = next.get();
        inFlight_.push_back(std::move(next));
        if (haveWorker()) {
            waiting_.push_back(segment);
            ++unfinished_;
            workWaiting_.notify_one();
        } else {
            // No thread exists, so nothing else touches the pipeline.
            encodeSegment(format_, stopping_, segment);
            segment->finished = true;
            recycle(segment);
        }
    }
    takeFinishedHeads(done);
}

void SegmentPipeline::finish(std::vector<std::unique_ptr<Segment>>* done) {
    std::unique_lock<std::mutex> lock(mutex_);
    segmentFinished_.wait(lock, [this] { return unfinished_ == 0; });
    takeFinishedHeads(done);
}

void SegmentPipeline::waitForRoom(std::unique_lock<std::mutex>& lock, std::vector<std::unique_ptr<Segment>>* done) {
    for (;;) {
        takeFinishedHeads(done);
        if (inFlight_.size() < mostInFlight_ && unfinished_ < workers_) return;
        segmentFinished_.wait(lock);
    }
}

// Starts a thread while there are fewer than the segments that want one.
// Without any thread (one worker, or none could be started) the caller
// encodes the segment itself.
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
        encodeSegment(format_, stopping_, segment);
        lock.lock();
        segment->finished = true;
        --unfinished_;
        recycle(segment);
        segmentFinished_.notify_all();
    }
}

void SegmentPipeline::takeFinishedHeads(std::vector<std::unique_ptr<Segment>>* done) {
    while (!inFlight_.empty() && inFlight_.front()->finished) {
        done->push_back(std::move(inFlight_.front()));
        inFlight_.pop_front();
    }
}

// A finished segment's input is kept for the next one, up to as many
// buffers as can be in use at once.
void SegmentPipeline::recycle(Segment* segment) {
    if (spare_.size() <= workers_) {
        segment->input.clear();
        try {
            spare_.push_back(std::move(segment->input));
        } catch (const std::bad_alloc&) {
            // Kept from nobody: the next segment allocates its own.
        }
    }
    segment->input = std::vector<std::int16_t>();
}

}  // namespace vorx
