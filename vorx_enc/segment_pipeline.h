#ifndef VORX_ENC_SEGMENT_PIPELINE_H
#define VORX_ENC_SEGMENT_PIPELINE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "change_signal.h"
#include "frame_budget.h"
#include "segment_encoder.h"
#include "segment_job.h"
#include "thread_pool.h"

namespace vorx {

// Encodes one stream's segments side by side and hands them out in stream
// order. Each rule has one holder:
// - the input bound: the FrameBudget (takeBuffer waits for room);
// - a segment's input, frame by frame: its FrameChannel;
// - the threads: the ThreadPool, started as segments come and joined only
//   by stopAndJoin();
// - the segments in flight, at most segmentsInFlight(workers), in stream
//   order: the deque here, handed out from the front while it is done.
//
// A segment goes to the pool as its gathering begins, so an engine starts
// on it at once. With one worker, or once no thread runs, the calling
// thread encodes each segment when it is complete.
//
// One thread calls it (the stream's own lock sees to that). The
// destructor frees; it is for a pipeline that was stopped, or never
// started. One still running is abandoned by its owner instead (see
// EncoderStream): nothing here joins, locks or waits on the way out.
class SegmentPipeline {
public:
    // Throws std::bad_alloc.
    SegmentPipeline(SegmentEncoder encoder, std::size_t valuesPerFrame, unsigned workers);
    SegmentPipeline(const SegmentPipeline&) = delete;
    SegmentPipeline& operator=(const SegmentPipeline&) = delete;

    // Lets the workers start, as segments come (none with one worker).
    void start();
    unsigned threadsStarted() const { return pool_.started(); }

    // Room for one input frame, waiting while the engines hold the most
    // that the budget allows. Throws std::bad_alloc.
    [[nodiscard]] FrameBuffer takeBuffer();

    // Waits until one more segment may be in flight, handing out to *out
    // the done segments at the front as it goes (they are what makes room).
    void makeRoomForSegment(std::vector<std::unique_ptr<SegmentJob>>* out);
    // The next segment's gathering begins; there must be room for it (false
    // otherwise). Throws std::bad_alloc.
    [[nodiscard]] bool beginSegment(std::uint64_t index, std::size_t framesDropped);
    // Its next input frame; beyond its last, the buffer is simply given back.
    void deliver(FrameBuffer frame);
    // Its last input frame is delivered.
    void completeSegment();

    std::size_t segmentsInFlight() const { return inFlight_.size(); }
    std::size_t mostSegmentsInFlight() const { return mostInFlight_; }
    // Waits until every segment in flight is done; all must be complete.
    void waitForAll();
    // Moves the done segments at the front, in order, to *out.
    void handOutDone(std::vector<std::unique_ptr<SegmentJob>>* out);
    // A segment handed out, once its frames are taken, for the pipeline to
    // use again.
    void recycle(std::unique_ptr<SegmentJob> job);

    // Ends the workers' tasks early and joins them. Only the stream's
    // close calls it.
    void stopAndJoin();
    // For a fork child: the threads and everything they touch are left
    // as they are, never joined or freed.
    void abandon();
    bool running() const { return started_ && !stopped_; }

    // What the bounds held, for the tests: the most input frames out at
    // once, and the most segments in flight at once.
    std::size_t highestFramesOut() const { return budget_.highestOut(); }
    std::size_t highestSegmentsInFlight() const { return highestInFlight_.load(std::memory_order_relaxed); }
    std::size_t mostFramesOut() const { return budget_.mostOut(); }
    std::size_t framesOut() const { return budget_.out(); }

private:
    void submit(SegmentJob* job);
    void startThreadIfWanted();
    static void encodeOnWorker(SegmentPipeline* pipeline, SegmentJob* job);
    void encode(SegmentJob* job);
    [[nodiscard]] static bool claim(SegmentJob* job);
    void markDone(SegmentJob* job);
    SegmentJob* oldestUnclaimed() const;
    [[nodiscard]] bool callerMustEncode() const;
    void encodeHere();
    template <typename Ready>
    void waitUntil(Ready ready);

    const SegmentEncoder encoder_;
    const unsigned workers_;
    const std::size_t mostInFlight_;
    FrameBudget budget_;
    ChangeSignal callerWakes_;          // a segment done, room in the budget, a thread retired
    std::atomic<bool> stopping_{false};
    ThreadPool pool_;
    std::deque<std::unique_ptr<SegmentJob>> inFlight_;  // stream order
    std::vector<std::unique_ptr<SegmentJob>> spareJobs_;
    SegmentJob* gathering_ = nullptr;
    std::atomic<std::size_t> highestInFlight_{0};  // read by tests on another thread
    bool started_ = false;
    bool mayStartThreads_ = false;
    bool stopped_ = false;
};

}  // namespace vorx

#endif
