#ifndef VORX_ENC_SEGMENT_PIPELINE_H
#define VORX_ENC_SEGMENT_PIPELINE_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "vorx_enc/vorx_enc.h"
#include "bounded_vector.h"
#include "pipeline/frame_buffer.h"
#include "pipeline/handed_out_record.h"
#include "engine/segment_encoder.h"
#include "pipeline/segment_job.h"
#include "pipeline/stream_bounds.h"
#include "pipeline/thread_start.h"

namespace vorx {

// Where one call's output goes: the caller's buffer, its published size,
// and what has been written to it so far.
struct CallOutput {
    std::uint8_t* at = nullptr;
    std::size_t capacity = 0;
    std::size_t written = 0;
};

// Everything about one stream's segments, in one place: the gathering of
// the input a frame at a time, the frames that two segments share, the job
// table, the worker threads, the hand-out in stream order and the data the
// tag writer needs of what went out.
//
// The job table is a ring of segmentsInFlight jobs indexed by segment
// number. Workers take the oldest job that no engine has, and an engine
// starts on a segment as soon as its gathering begins, fed frame by frame;
// the calling thread hands jobs out from the oldest, and a job's failure
// waits in it until the job reaches the front. The input frames out at
// once are bounded too (bounds.inputFramesOut), buffers recycled.
//
// One mutex guards all of it, with two conditions: jobWakes_, on which idle
// workers wait for a segment to take, the end of the input (they retire
// then) or the stop, and handOverWakes_, on
// which the calling thread waits for room for input, a segment done or a
// worker retired, and the engine of the segment being gathered for its
// next input frames (or the stop). With one worker, or once no thread
// runs, the calling thread encodes each segment when it is complete.
//
// The stream's own lock lets one thread call at a time. Only stopAndJoin()
// joins; a pipeline that still runs is abandoned by its owner, never
// destroyed (see EncoderStream).
class SegmentPipeline {
public:
    // The stream begins with `infoFrame`. The input is brought to the
    // engine's level as it is gathered (toEngineLevel) when scaleInput.
    // Allocates nothing; prepare() takes the room, before any other call.
    SegmentPipeline(SegmentEncoder encoder, const StreamBounds& bounds, BoundedVector<std::uint8_t> infoFrame,
                    bool scaleInput);
    ~SegmentPipeline();
    SegmentPipeline(const SegmentPipeline&) = delete;
    SegmentPipeline& operator=(const SegmentPipeline&) = delete;

    // False when there is no memory for it. Nothing here throws: a call
    // that runs short of memory answers kVorxOutOfMemory.
    [[nodiscard]] bool prepare();

    // Gathers `count` input values into segments, and hands out to *out the segments at the front that are
    // done, also while it waits for room. The stream's first call hands out
    // its Info frame first.
    [[nodiscard]] ResultCode feedAndHandOutReady(const std::int16_t* values, std::size_t count, CallOutput* out);
    // Silence after the input up to `totalFrames` input frames, the last
    // segment completed, every segment waited for and handed out.
    [[nodiscard]] ResultCode finishAndHandOutAll(std::uint64_t totalFrames, CallOutput* out);
    const HandedOutRecord& handedOut() const { return *handedOut_; }

    // Ends the engines' work early and joins the workers. Only the stream's
    // close calls it.
    void stopAndJoin();
    // For a fork child: the threads and everything they touch are left
    // as they are, never joined or freed.
    void abandon();
    // Threads were started and not stopped.
    bool running() const { return !stopped_ && !threads_.empty(); }

    // What the bounds held, for the tests, which read them from another
    // thread while the stream runs.
    std::size_t highestInputFramesOut() const { return highestInputFramesOut_.load(std::memory_order_relaxed); }
    std::size_t highestSegmentsInFlight() const { return highestSegmentsInFlight_.load(std::memory_order_relaxed); }
    std::size_t largestCallOutput() const { return largestCallOutput_.load(std::memory_order_relaxed); }
    std::size_t inputFramesOut();
    unsigned threadsStarted() const { return static_cast<unsigned>(threads_.size()); }
    unsigned threadsRunning();  // started and not retired

private:
    class JobInput;
    using Lock = std::unique_lock<std::mutex>;

    SegmentJob& job(std::uint64_t index) { return *jobs_[static_cast<std::size_t>(index % jobs_.size())]; }
    // The calling thread's side.
    // Null when a new buffer was wanted and there is no memory for it.
    [[nodiscard]] FrameBuffer takeBuffer();
    void keepBuffer(FrameBuffer buffer);
    [[nodiscard]] ResultCode sendInfoFrame(CallOutput* out);
    [[nodiscard]] ResultCode endFrame();
    [[nodiscard]] ResultCode completeSegment(bool beginNext, CallOutput* out);
    [[nodiscard]] ResultCode beginSegment(std::uint64_t index, CallOutput* out);
    [[nodiscard]] ResultCode deliver(FrameBuffer frame);
    void publishGathered();
    void wakeGatheringEngine(bool engineWaits);
    void wakeCaller();
    void retire();
    void endInput();
    [[nodiscard]] ResultCode handOutFront(CallOutput* out);
    [[nodiscard]] ResultCode handOutAllAsDone(CallOutput* out);
    [[nodiscard]] ResultCode handOut(SegmentJob* done, CallOutput* out);
    void noteCallOutput(const CallOutput& out);
    template <typename Ready>
    void waitAsCaller(Lock& lock, Ready ready);
    [[nodiscard]] bool callerMustEncode() const;
    void encodeOnCaller(Lock& lock);
    void startThreadIfWanted();
    // The workers' side.
    static void* work(void* pipeline);
    SegmentJob* oldestQueued(bool completeOnly) const;
    [[nodiscard]] bool encode(SegmentJob* job);
    void finishJob(SegmentJob* job);
    void giveBack(FrameBuffer* buffers, std::size_t count);

    const SegmentEncoder encoder_;
    const StreamBounds bounds_;
    const bool scaleInput_;
    std::atomic<bool> stopping_{false};  // read by engines between passes

    std::mutex mutex_;
    std::condition_variable jobWakes_;
    std::condition_variable handOverWakes_;
    // Under mutex_:
    BoundedVector<PlainPtr<SegmentJob>> jobs_;  // the ring, made as segments come
    std::uint64_t oldest_ = 0;     // the next segment to hand out
    std::uint64_t next_ = 0;       // the next segment to begin
    BoundedVector<FrameBuffer> spares_;  // given back by the engines
    std::size_t givenBack_ = 0;    // input buffers given back, ever
    unsigned running_ = 0;         // threads that have not retired
    unsigned idleWorkers_ = 0;     // threads waiting for a segment to take
    bool inputEnded_ = false;      // the last segment is complete
    bool callerWaits_ = false;

    // The calling thread's own.
    BoundedVector<WorkerThread> threads_;
    bool mayStartThreads_ = false;
    BoundedVector<FrameBuffer> cache_;   // spares taken over in one swap
    std::size_t taken_ = 0;            // input buffers taken, ever
    std::size_t givenBackSeen_ = 0;    // givenBack_ when last looked at
    FrameBuffer current_;              // the frame being filled
    std::size_t fill_ = 0;             // values in it
    SegmentJob* gathering_ = nullptr;
    std::size_t gathered_ = 0;         // its input frames delivered
    std::size_t published_ = 0;        // of those, the ones its engine may read
    bool frontSeenDone_ = false;       // the oldest segment was done when last looked at
    ResultCode unbegun_ = kVorxOk;     // why the next segment could not begin
    BoundedVector<FrameBuffer> shared_;  // copies of the frames that begin the next segment
    BoundedVector<std::uint8_t> infoFrame_;
    bool infoFrameSent_ = false;
    PlainPtr<HandedOutRecord> handedOut_;
    bool stopped_ = false;
    std::atomic<std::size_t> highestInputFramesOut_{0};
    std::atomic<std::size_t> highestSegmentsInFlight_{0};
    std::atomic<std::size_t> largestCallOutput_{0};
};

}  // namespace vorx

#endif
