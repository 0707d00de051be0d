#ifndef VORX_ENC_SEGMENT_PIPELINE_H
#define VORX_ENC_SEGMENT_PIPELINE_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mpeg_frame.h"
#include "segment.h"

namespace vorx {

// Encodes one stream's segments on a pool of worker threads and gives them
// back in stream order. With one worker it starts no thread: each segment
// is encoded on the calling thread as it is handed in.
//
// Memory stays flat however long the stream: at most `workers` segments
// wait for or go through an engine (each holding its input), and at most
// mostInFlight() are handed in and not yet given back (the finished ones
// holding only their frames). Input buffers are recycled.
//
// One thread at a time calls it (the stream's own lock sees to that); the
// workers are started as segments come, and stopped and joined when it is
// destroyed.
class SegmentPipeline {
public:
    SegmentPipeline(const StreamFormat& format, unsigned workers);
    ~SegmentPipeline();
    SegmentPipeline(const SegmentPipeline&) = delete;
    SegmentPipeline& operator=(const SegmentPipeline&) = delete;

    std::size_t mostInFlight() const { return mostInFlight_; }

    // An empty input buffer, with the capacity of a used one when there is
    // one to recycle.
    std::vector<std::int16_t> spareInput();

    // Hands in the next segment of the stream, waiting while the pipeline is
    // full; then moves every finished segment at the head, in order, to the
    // end of *done. Null hands in nothing.
    void advance(std::unique_ptr<Segment> next, std::vector<std::unique_ptr<Segment>>* done);
    // Waits for every segment handed in and moves them all to *done.
    void finish(std::vector<std::unique_ptr<Segment>>* done);

private:
    void waitForRoom(std::unique_lock<std::mutex>& lock, std::vector<std::unique_ptr<Segment>>* done);
    bool haveWorker();
    void work();
    void takeFinishedHeads(std::vector<std::unique_ptr<Segment>>* done);
    void recycle(Segment* segment);

    const StreamFormat format_;
    const unsigned workers_;
    const std::size_t mostInFlight_;

    std::mutex mutex_;
    std::condition_variable workWaiting_;
    std::condition_variable segmentFinished_;
    std::deque<std::unique_ptr<Segment>> inFlight_;  // stream order
    std::deque<Segment*> waiting_;                   // not yet taken by a worker
    std::size_t unfinished_ = 0;                     // waiting or being encoded
    std::vector<std::vector<std::int16_t>> spare_;
    std::atomic<bool> stopping_{false};
    bool threadsFailed_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vorx

#endif
