#include "pipeline/segment_pipeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "engine/shine_engine.h"
#include "mpeg/crc16.h"
#include "pipeline/segment_grid.h"

namespace vorx {

// An engine's input, fed frame by frame under the pipeline's lock. The
// frames below the count it last saw are its own and are read without the
// lock; the buffers it has passed go back in batches.
class SegmentPipeline::JobInput final : public SegmentInput {
public:
    JobInput(SegmentPipeline* pipeline, SegmentJob* job) : pipeline_(pipeline), job_(job) {}

    std::int16_t* frame(std::size_t pass) override {
        if (pass >= seen_) waitFor(pass);
        return pass < seen_ ? job_->input[pass].get() : nullptr;
    }
    void passed(std::size_t pass) override {
        batch_[batched_++] = std::move(job_->input[pass]);
        if (batched_ == batch_.size()) giveBackBatch();
    }
    std::size_t framesGathered() const override { return seen_; }

    void giveBackBatch() {
        if (batched_ == 0) return;
        Lock lock(pipeline_->mutex_);
        pipeline_->giveBack(batch_.data(), batched_);
        batched_ = 0;
    }

private:
    void waitFor(std::size_t pass) {
        Lock lock(pipeline_->mutex_);
        while (pass >= job_->pushed && !job_->complete && !pipeline_->stopping_.load(std::memory_order_relaxed)) {
            job_->engineWaits = true;
            pipeline_->handOverWakes_.wait(lock);
        }
        job_->engineWaits = false;
        seen_ = job_->pushed;
    }

    SegmentPipeline* pipeline_;
    SegmentJob* job_;
    std::size_t seen_ = 0;
    std::array<FrameBuffer, kGiveBackBatch> batch_;
    std::size_t batched_ = 0;
};

SegmentPipeline::SegmentPipeline(SegmentEncoder encoder, const StreamBounds& bounds,
                                 BoundedVector<std::uint8_t> infoFrame, bool scaleInput)
    : encoder_(std::move(encoder)), bounds_(bounds), scaleInput_(scaleInput), infoFrame_(std::move(infoFrame)) {}

bool SegmentPipeline::prepare() {
    handedOut_.reset(makePlain<HandedOutRecord>());
    // Every buffer there is fits in either of spares_ and cache_, so
    // neither ever needs more room.
    if (!handedOut_ || !jobs_.reserve(bounds_.segmentsInFlight) || !jobs_.resize(bounds_.segmentsInFlight) ||
        !spares_.reserve(bounds_.inputFramesOut) || !cache_.reserve(bounds_.inputFramesOut) ||
        !shared_.reserve(static_cast<std::size_t>(kPrimingFrames))) {
        return false;
    }
    // No room to keep threads in: the calling thread encodes.
    mayStartThreads_ = bounds_.workers > 1 && threads_.reserve(bounds_.workers);
    return true;
}

SegmentPipeline::~SegmentPipeline() = default;

// --- the calling thread -----------------------------------------------------

ResultCode SegmentPipeline::feedAndHandOutReady(const std::int16_t* values, std::size_t count, CallOutput* out) {
    if (unbegun_ != kVorxOk) return unbegun_;
    ResultCode result = sendInfoFrame(out);
    const std::size_t full = bounds_.samplesPerChunk;
    while (result == kVorxOk && count > 0) {
        if (!current_) current_ = takeBuffer();
        if (!current_) return kVorxOutOfMemory;
        const std::size_t take = std::min(full - fill_, count);
        // Scaled on the way in, so each sample is touched once.
        if (scaleInput_) {
            std::transform(values, values + take, current_.get() + fill_, toEngineLevel);
        } else {
            std::copy(values, values + take, current_.get() + fill_);
        }
        fill_ += take;
        values += take;
        count -= take;
        if (fill_ < full) continue;
        result = endFrame();
        if (result == kVorxOk && gathered_ == kSegmentInputFrames) result = completeSegment(true, out);
    }
    if (result == kVorxOk && frontSeenDone_) result = handOutFront(out);
    noteCallOutput(*out);
    return result;
}

ResultCode SegmentPipeline::finishAndHandOutAll(std::uint64_t totalFrames, CallOutput* out) {
    if (unbegun_ != kVorxOk) return unbegun_;
    ResultCode result = kVorxOk;
    if (totalFrames > 0) {
        // The input's last frame, then silence up to the last frame that the
        // codec's delay reaches.
        if (current_) result = endFrame();
        while (result == kVorxOk) {
            const std::uint64_t index = gathering_->index;
            const std::uint64_t keptEnd = std::min(totalFrames, segmentEnd(index));
            while (result == kVorxOk && segmentFirstFrame(index) + gathered_ < keptEnd) {
                current_ = takeBuffer();
                result = current_ ? endFrame() : kVorxOutOfMemory;
            }
            if (result != kVorxOk) break;
            const bool last = keptEnd == totalFrames;
            result = completeSegment(!last, out);
            if (result != kVorxOk || last) break;
        }
        if (result == kVorxOk) endInput();
    }
    if (result == kVorxOk) result = handOutAllAsDone(out);
    noteCallOutput(*out);
    return result;
}

// No segment comes after the last one begun: a worker that finds nothing
// to take retires now, rather than idle until the stream's close.
void SegmentPipeline::endInput() {
    Lock lock(mutex_);
    inputEnded_ = true;
    if (idleWorkers_ > 0) jobWakes_.notify_all();
}

// Every segment out, each as soon as it is done and those before it are
// out, so that handing them out overlaps the encoding of the last ones. A
// failure ends the call once every segment is done, their input back.
ResultCode SegmentPipeline::handOutAllAsDone(CallOutput* out) {
    for (;;) {
        const ResultCode result = handOutFront(out);
        Lock lock(mutex_);
        if (result != kVorxOk) {
            waitAsCaller(lock, [this] {
                for (std::uint64_t index = oldest_; index < next_; ++index) {
                    if (job(index).state != SegmentJob::State::kDone) return false;
                }
                return true;
            });
            return result;
        }
        if (oldest_ == next_) return kVorxOk;
        waitAsCaller(lock, [this] { return job(oldest_).state == SegmentJob::State::kDone; });
    }
}

void SegmentPipeline::noteCallOutput(const CallOutput& out) {
    if (out.written > largestCallOutput()) largestCallOutput_.store(out.written, std::memory_order_relaxed);
}

ResultCode SegmentPipeline::sendInfoFrame(CallOutput* out) {
    if (infoFrameSent_) return kVorxOk;
    if (out->written + infoFrame_.size() > out->capacity) return kVorxEngineFault;
    std::copy(infoFrame_.begin(), infoFrame_.end(), out->at + out->written);
    out->written += infoFrame_.size();
    handedOut_->addInfoFrame(infoFrame_.size());
    infoFrameSent_ = true;
    return kVorxOk;
}

// Room for one input frame, waiting while the engines hold the most that
// the bound allows. The bound is checked against the count given back when
// last looked at, so the lock is taken only when that leaves no room or
// the cache is empty.
FrameBuffer SegmentPipeline::takeBuffer() {
    if (cache_.empty() || taken_ - givenBackSeen_ >= bounds_.inputFramesOut) {
        Lock lock(mutex_);
        waitAsCaller(lock, [this] { return taken_ - givenBack_ < bounds_.inputFramesOut; });
        givenBackSeen_ = givenBack_;
        if (cache_.empty()) cache_.swap(spares_);
    }
    FrameBuffer buffer;
    if (cache_.empty()) {
        buffer.reset(allocatePlain<std::int16_t>(bounds_.samplesPerChunk));
        if (!buffer) return buffer;
    } else {
        buffer = std::move(cache_.back());
        cache_.pop_back();
    }
    ++taken_;
    const std::size_t out = taken_ - givenBackSeen_;
    if (out > highestInputFramesOut()) highestInputFramesOut_.store(out, std::memory_order_relaxed);
    return buffer;
}

// A buffer that the calling thread took and no engine will see.
void SegmentPipeline::keepBuffer(FrameBuffer buffer) {
    // Always room: see prepare().
    (void)cache_.push_back(std::move(buffer));
    --taken_;
}

// The frame being filled goes to its segment, the rest of it silence; the
// stream's first frame begins the first segment.
ResultCode SegmentPipeline::endFrame() {
    std::fill(current_.get() + fill_, current_.get() + bounds_.samplesPerChunk, std::int16_t{0});
    fill_ = 0;
    if (gathering_ == nullptr && next_ == 0) {
        // The first segment has nothing to hand out before it, and room.
        const ResultCode begun = beginSegment(0, nullptr);
        if (begun != kVorxOk) return begun;
    }
    return deliver(std::move(current_));
}

// The next input frame of the segment being gathered; a copy of it, too,
// when it is also one of the next segment's first frames. The frames above
// the count its engine may read are this thread's own, so they are handed
// over a batch at a time, and whenever this thread is about to wait.
ResultCode SegmentPipeline::deliver(FrameBuffer frame) {
    const std::uint64_t index = gathering_->index;
    if (segmentFirstFrame(index) + gathered_ >= segmentFirstFrame(index + 1)) {
        FrameBuffer copy = takeBuffer();
        if (!copy) {
            keepBuffer(std::move(frame));
            return kVorxOutOfMemory;
        }
        std::copy(frame.get(), frame.get() + bounds_.samplesPerChunk, copy.get());
        // Room for the frames two segments share: see prepare().
        (void)shared_.push_back(std::move(copy));
    }
    gathering_->input[gathered_++] = std::move(frame);
    if (gathered_ - published_ >= kGiveBackBatch) {
        Lock lock(mutex_);
        publishGathered();
    }
    return kVorxOk;
}

// Under the lock: the gathered frames go to the engine, or back to the
// cache when its engine gave up early and nobody will read them. The front
// is looked at too, so that a call hands out only once it has seen it done.
void SegmentPipeline::publishGathered() {
    frontSeenDone_ = oldest_ < next_ && job(oldest_).state == SegmentJob::State::kDone;
    SegmentJob* job = gathering_;
    if (job == nullptr || published_ == gathered_) return;
    if (job->state == SegmentJob::State::kDone) {
        for (std::size_t i = published_; i < gathered_; ++i) keepBuffer(std::move(job->input[i]));
    } else {
        job->pushed = gathered_;
        wakeGatheringEngine(job->engineWaits);
    }
    published_ = gathered_;
}

// Under the lock, on the calling thread: the engine of the segment being
// gathered, when it waits for input (the calling thread, the other that
// waits on this condition, is the one that wakes it).
void SegmentPipeline::wakeGatheringEngine(bool engineWaits) {
    if (engineWaits) handOverWakes_.notify_one();
}

// Under the lock, on a worker: the calling thread, when it waits. The
// engine of the segment being gathered may wait on the same condition, so
// both are woken then.
void SegmentPipeline::wakeCaller() {
    if (!callerWaits_) return;
    if (gathering_ != nullptr && gathering_->engineWaits) {
        handOverWakes_.notify_all();
    } else {
        handOverWakes_.notify_one();
    }
}

// The segment being gathered has all its input; the next begins with the
// frames it shares with it, or, at the stream's end, they go.
ResultCode SegmentPipeline::completeSegment(bool beginNext, CallOutput* out) {
    const std::uint64_t index = gathering_->index;
    {
        Lock lock(mutex_);
        publishGathered();
        gathering_->complete = true;
        wakeGatheringEngine(gathering_->engineWaits);
        gathering_ = nullptr;
        // The one-thread path: encoded here and now, while its input is warm.
        while (callerMustEncode()) encodeOnCaller(lock);
    }
    if (beginNext) return beginSegment(index + 1, out);
    for (FrameBuffer& frame : shared_) keepBuffer(std::move(frame));
    shared_.clear();
    return kVorxOk;
}

// Segment `index` begins once the ring has room for it, the oldest handed
// out to make it.
ResultCode SegmentPipeline::beginSegment(std::uint64_t index, CallOutput* out) {
    Lock lock(mutex_);
    while (next_ - oldest_ >= bounds_.segmentsInFlight) {
        lock.unlock();
        const ResultCode result = handOutFront(out);
        if (result != kVorxOk) {
            // Its input has nowhere to go: nothing more can be fed.
            unbegun_ = result;
            return result;
        }
        lock.lock();
        if (next_ - oldest_ < bounds_.segmentsInFlight) break;
        waitAsCaller(lock, [this] { return job(oldest_).state == SegmentJob::State::kDone; });
    }
    PlainPtr<SegmentJob>& slot = jobs_[static_cast<std::size_t>(index % jobs_.size())];
    if (!slot) {
        slot.reset(makePlain<SegmentJob>());
        if (!slot || !slot->prepare(static_cast<std::size_t>(kSegmentInputFrames))) {
            slot.reset();
            // Its input has nowhere to go: nothing more can be fed.
            unbegun_ = kVorxOutOfMemory;
            return unbegun_;
        }
    }
    slot->reset(index, static_cast<std::size_t>(segmentFramesDropped(index)));
    next_ = index + 1;
    gathering_ = slot.get();
    gathered_ = 0;
    published_ = 0;
    const std::size_t inFlight = static_cast<std::size_t>(next_ - oldest_);
    if (inFlight > highestSegmentsInFlight()) highestSegmentsInFlight_.store(inFlight, std::memory_order_relaxed);
    // Only idle workers wait now: no other job is gathered.
    if (idleWorkers_ > 0) jobWakes_.notify_one();
    lock.unlock();
    startThreadIfWanted();
    // Never copied again: a segment's first frames are not the next one's.
    ResultCode result = kVorxOk;
    for (FrameBuffer& frame : shared_) {
        if (result == kVorxOk) result = deliver(std::move(frame));
        if (frame) keepBuffer(std::move(frame));
    }
    shared_.clear();
    return result;
}

// Threads start as segments come, while fewer run than are in flight, so a
// short stream starts no more than it has segments; once the system gives
// none, no more are tried.
void SegmentPipeline::startThreadIfWanted() {
    if (!mayStartThreads_ || threads_.size() >= bounds_.workers || threads_.size() >= next_ - oldest_) return;
    {
        Lock lock(mutex_);
        ++running_;
    }
    WorkerThread thread;
    if (startThread(&SegmentPipeline::work, this, &thread)) {
        // Room for every worker: see prepare().
        (void)threads_.push_back(std::move(thread));
        return;
    }
    // A system limit, or memory: those that run take every segment.
    mayStartThreads_ = false;
    Lock lock(mutex_);
    --running_;
}

// The done segments at the front, in stream order; a failed one ends the
// call with its own code when it gets there.
ResultCode SegmentPipeline::handOutFront(CallOutput* out) {
    for (;;) {
        SegmentJob* front = nullptr;
        {
            Lock lock(mutex_);
            if (oldest_ == next_ || job(oldest_).state != SegmentJob::State::kDone) {
                frontSeenDone_ = false;
                return kVorxOk;
            }
            front = &job(oldest_);
        }
        // Done, so no other thread touches it until the ring passes it.
        const ResultCode result = handOut(front, out);
        if (result != kVorxOk) return result;
        Lock lock(mutex_);
        ++oldest_;
    }
}

ResultCode SegmentPipeline::handOut(SegmentJob* done, CallOutput* out) {
    const SegmentOutput& output = done->output;
    if (output.result != kVorxOk) return output.result;
    // Never past the size published at opening, whatever went wrong.
    if (out == nullptr || out->written + output.frames.size() > out->capacity) return kVorxEngineFault;
    if (!output.frames.empty()) std::memcpy(out->at + out->written, output.frames.data(), output.frames.size());
    out->written += output.frames.size();
    handedOut_->addSegment(output);
    return kVorxOk;
}

template <typename Ready>
void SegmentPipeline::waitAsCaller(Lock& lock, Ready ready) {
    // Without a thread that can take them, the segments that would free
    // what is waited for are this thread's to encode.
    publishGathered();
    for (;;) {
        if (ready()) return;
        if (callerMustEncode()) {
            encodeOnCaller(lock);
            continue;
        }
        callerWaits_ = true;
        handOverWakes_.wait(lock);
        callerWaits_ = false;
    }
}

// Under the lock. A complete segment that no engine has taken is this
// thread's when no thread would take it: none runs, or the one left waits
// for the input of the segment being gathered (its peers retired, their
// segments put back), which this thread cannot feed while it waits. It
// never takes one that waits for its own input.
bool SegmentPipeline::callerMustEncode() const {
    if (running_ > 1) return false;
    if (running_ == 1 && !(gathering_ != nullptr && gathering_->state == SegmentJob::State::kEncoding)) return false;
    return oldestQueued(true) != nullptr;
}

void SegmentPipeline::encodeOnCaller(Lock& lock) {
    SegmentJob* job = oldestQueued(true);
    job->state = SegmentJob::State::kEncoding;
    lock.unlock();
    if (!encode(job)) {
        // Short of memory here too: the segment fails, and the stream with it.
        job->output.result = kVorxOutOfMemory;
    }
    lock.lock();
    finishJob(job);
    frontSeenDone_ = true;  // a segment is done: the next hand-out looks
}

// --- the workers ------------------------------------------------------------

// Under the lock: the oldest job that no engine has, complete or not.
SegmentJob* SegmentPipeline::oldestQueued(bool completeOnly) const {
    for (std::uint64_t index = oldest_; index < next_; ++index) {
        SegmentJob* job = jobs_[static_cast<std::size_t>(index % jobs_.size())].get();
        if (job->state == SegmentJob::State::kQueued && (job->complete || !completeOnly)) return job;
    }
    return nullptr;
}

void* SegmentPipeline::work(void* started) {
    auto* pipeline = static_cast<SegmentPipeline*>(started);
    Lock lock(pipeline->mutex_);
    for (;;) {
        if (pipeline->stopping_.load(std::memory_order_relaxed)) return nullptr;
        SegmentJob* job = pipeline->oldestQueued(false);
        if (job == nullptr && pipeline->inputEnded_) {
            // Nothing is left to take and nothing more comes. A segment put
            // back for memory later goes to a thread still running, or to
            // the calling thread once none is.
            pipeline->retire();
            return nullptr;
        }
        if (job == nullptr) {
            ++pipeline->idleWorkers_;
            pipeline->jobWakes_.wait(lock);
            --pipeline->idleWorkers_;
            continue;
        }
        job->state = SegmentJob::State::kEncoding;
        lock.unlock();
        const bool encoded = pipeline->encode(job);
        lock.lock();
        if (!encoded) {
            // Short of memory before its first frame, the segment untouched:
            // it goes back for another thread, and this one retires.
            job->state = SegmentJob::State::kQueued;
            pipeline->jobWakes_.notify_one();
            pipeline->retire();
            return nullptr;
        }
        pipeline->finishJob(job);
    }
}

// Under the lock, as a worker ends on its own (not at the stop): the
// calling thread may be waiting for a worker to retire, to encode on
// itself what is left.
void SegmentPipeline::retire() {
    --running_;
    wakeCaller();
}

// False when the engine ran short of memory before its first frame, the
// job as it was. The segment's checksum is made here too, on the thread
// that encoded it, so that handing out only joins it to the stream's.
bool SegmentPipeline::encode(SegmentJob* job) {
    JobInput input(this, job);
    if (!encoder_(input, job->framesDropped, &job->output, stopping_)) return false;
    input.giveBackBatch();
    SegmentOutput& output = job->output;
    if (output.result == kVorxOk) output.crc = crc16(output.frames.data(), output.frames.size());
    return true;
}

// Under the lock. Whatever input the engine did not reach goes back (later
// frames of a segment still gathered go back as they come, see deliver).
void SegmentPipeline::finishJob(SegmentJob* job) {
    giveBack(job->input.data(), job->pushed);
    job->state = SegmentJob::State::kDone;
    wakeCaller();
}

// Under the lock. Null buffers (passed and given back already) are skipped.
void SegmentPipeline::giveBack(FrameBuffer* buffers, std::size_t count) {
    std::size_t given = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!buffers[i]) continue;
        // Always room: see prepare().
        (void)spares_.push_back(std::move(buffers[i]));
        ++given;
    }
    if (given == 0) return;
    givenBack_ += given;
    wakeCaller();
}

std::size_t SegmentPipeline::inputFramesOut() {
    Lock lock(mutex_);
    return taken_ - givenBack_;
}

unsigned SegmentPipeline::threadsRunning() {
    Lock lock(mutex_);
    return running_;
}

void SegmentPipeline::stopAndJoin() {
    if (stopped_) return;
    {
        Lock lock(mutex_);
        stopping_.store(true, std::memory_order_relaxed);
        jobWakes_.notify_all();
        handOverWakes_.notify_all();
    }
    for (const WorkerThread& thread : threads_) joinThread(thread);
    threads_.clear();
    stopped_ = true;
}

void SegmentPipeline::abandon() {
    // Joinable threads end the process when destroyed, and threads that
    // still run read the pipeline: both are left for the process's end.
    stopped_ = true;
}

}  // namespace vorx
