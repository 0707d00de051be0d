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
// back in stream order. A segment is handed in as its gathering begins and
// fed a frame at a time, so a worker starts on it at once. With one worker
// no thread is started: each segment is encoded on the calling thread once
// it is complete.
//
// A worker that runs short of memory before its engine has passed any
// input (the engine, its buffers) gives the segment back, and the calling
// thread encodes it, from the same input: the same bytes, one worker fewer
// for it. So does a thread that cannot be started. A frame buffer that
// cannot be had waits for one that an engine gives back.
//
// Memory stays flat however long the stream: the input frames gathered and
// not yet passed by an engine are bounded (about half a segment per worker;
// the stream waits for a frame's room beyond that), and so are the segments
// handed in and not yet given back, at mostInFlight() (the finished ones
// holding only their frames). Frame buffers are recycled.
//
// One thread at a time calls it (the stream's own lock sees to that); the
// workers are started as segments come, and stopped and joined by stop(),
// which only the stream's close calls. Destroying it joins nothing: it is
// destroyed stopped, or before any worker started.
class SegmentPipeline final : private SegmentInput {
public:
    SegmentPipeline(const StreamFormat& format, unsigned workers);
    ~SegmentPipeline() = default;
    SegmentPipeline(const SegmentPipeline&) = delete;
    SegmentPipeline& operator=(const SegmentPipeline&) = delete;

    std::size_t mostInFlight() const { return mostInFlight_; }

    // Stops the workers, whatever they are at, and joins them.
    void stop();

    // Room for one input frame, waiting while the engines hold the most
    // that the pipeline allows.
    FrameBuffer takeBuffer();

    // Hands in the next segment of the stream as its gathering begins,
    // waiting while the pipeline is full, and moves the finished segments
    // at the head to *done. The pipeline owns it; the pointer stays valid
    // until it is moved to *done, which is never before it is complete.
    Segment* begin(std::unique_ptr<Segment> segment, std::vector<std::unique_ptr<Segment>>* done);
    // Its next input frame.
    void deliver(Segment* segment, FrameBuffer frame);
    // Its last input frame is delivered; it keeps framesKept frames.
    void complete(Segment* segment, std::size_t framesKept);
    // Moves every finished segment at the head, in order, to *done.
    void collect(std::vector<std::unique_ptr<Segment>>* done);
    // Waits for every segment handed in, all of them complete, and moves
    // them all to *done.
    void finish(std::vector<std::unique_ptr<Segment>>* done);

private:
    std::int16_t* frame(Segment* segment, std::size_t pass) override;
    void release(Segment* segment, std::size_t pass) override;

    bool haveWorker();
    void work();
    void encodeHere(Segment* segment);
    void waitForSpare(std::unique_lock<std::mutex>* lock);
    bool frameOnItsWay() const;
    bool giveBack(Segment* segment);
    bool givenBackReady() const;
    void encodeGivenBack(std::unique_lock<std::mutex>* lock);
    void markFinished(Segment* segment);
    void recycle(FrameBuffer* frame);
    void takeFinishedHeads(std::vector<std::unique_ptr<Segment>>* done);

    const StreamFormat format_;
    const std::size_t valuesPerFrame_;
    const unsigned workers_;
    const std::size_t mostInFlight_;
    const std::size_t mostBuffers_;

    std::mutex mutex_;
    std::condition_variable workWaiting_;     // a segment for a worker, or stopping
    std::condition_variable inputArrived_;    // a frame delivered, a segment complete, or stopping
    std::condition_variable segmentFinished_;
    std::condition_variable bufferReturned_;
    std::deque<std::unique_ptr<Segment>> inFlight_;  // stream order
    std::deque<Segment*> waiting_;                   // handed in, not yet taken by a worker
    std::deque<Segment*> givenBack_;                 // by workers that ran short, for the caller
    std::size_t unfinished_ = 0;                     // of those handed to workers
    std::vector<FrameBuffer> spare_;
    std::size_t buffersOut_ = 0;                     // taken and not yet returned
    std::atomic<bool> stopping_{false};
    bool threadsFailed_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vorx

#endif
