#include "encoder_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mpeg/crc16.h"
#include "tag/info_frame.h"
#include "vorx_enc/vorx_enc.h"
#include "segment_encoder.h"
#include "segment_grid.h"
#include "segments_in_flight.h"
#include "shine_engine.h"

namespace vorx {
namespace {

// Engine and decoder together delay the signal by this many samples.
constexpr std::uint64_t kCodecDelay = kEngineDelay + kDecoderDelay;

}  // namespace

EncoderStream::~EncoderStream() {
    // Never closed: the process is ending (or this is a fork child). Its
    // workers may still run, or hold locks that nobody will release; the
    // pipeline is left to them.
    if (pipeline_ && pipeline_->running()) {
        pipeline_->abandon();
        (void)pipeline_.release();
    }
}

ResultCode EncoderStream::open(const StreamFormat& format, unsigned workers, bool oneThreadSet) {
    std::lock_guard<std::mutex> lock(mutex_);
    format_ = format;
    oneThreadSet_ = oneThreadSet;
    try {
        toc_.reset(new TocSampler);
        infoFrame_ = reservedInfoFrame(format);
        pipeline_.reset(new SegmentPipeline(engineSegmentEncoder(format), valuesPerFrame(), workers));
    } catch (const std::bad_alloc&) {
        pipeline_.reset();
        return kVorxOutOfMemory;
    }
    pipeline_->start();
    return kVorxOk;
}

std::size_t EncoderStream::valuesPerFrame() const { return std::size_t{kSamplesPerFrame} * channelCount(format_.mode); }

std::uint32_t EncoderStream::samplesPerChunk() const { return static_cast<std::uint32_t>(valuesPerFrame()); }

std::uint32_t EncoderStream::outputBufferSize() const {
    return static_cast<std::uint32_t>(
        outputBufferBytes(oneThreadSet_ ? 1 : 2, largestFrameBytes(format_), reservedInfoFrameBytes(format_)));
}

// Per channel; a last odd value of a stereo stream is a sample of its own,
// its right side silent.
std::uint64_t EncoderStream::samplesFed() const {
    const unsigned channels = channelCount(format_.mode);
    return (valuesFed_ + channels - 1) / channels;
}

ResultCode EncoderStream::usable() const {
    if (state_ == State::kClosed) return kVorxStreamClosed;
    if (state_ == State::kFlushed) return kVorxStreamFlushed;
    if (failure_ != kVorxOk) return kVorxEngineFault;
    return kVorxOk;
}

// Segment `index` begins, with the frames that the one before it shares
// with it.
void EncoderStream::beginSegment(std::uint64_t index) {
    pipeline_->makeRoomForSegment(&done_);
    pipeline_->beginSegment(index, static_cast<std::size_t>(segmentFramesDropped(index)));
    gathering_ = true;
    gatheringIndex_ = index;
    gathered_ = 0;
    std::vector<FrameBuffer> shared = std::move(shared_);
    shared_.clear();
    for (FrameBuffer& frame : shared) deliverFrame(std::move(frame));
}

// The next input frame of the segment being gathered; a copy of it, too,
// when it is also one of the next segment's first frames.
void EncoderStream::deliverFrame(FrameBuffer frame) {
    if (segmentFirstFrame(gatheringIndex_) + gathered_ >= segmentFirstFrame(gatheringIndex_ + 1)) {
        FrameBuffer copy = pipeline_->takeBuffer();
        std::copy(frame.get(), frame.get() + valuesPerFrame(), copy.get());
        shared_.push_back(std::move(copy));
    }
    pipeline_->deliver(std::move(frame));
    ++gathered_;
}

// The frame being filled goes to its segment, the rest of it silence.
void EncoderStream::endFrame() {
    std::fill(current_.get() + fill_, current_.get() + valuesPerFrame(), std::int16_t{0});
    if (!gathering_) beginSegment(0);
    deliverFrame(std::move(current_));
    fill_ = 0;
}

// The segment being gathered has all its input.
void EncoderStream::completeSegment(bool beginNext) {
    pipeline_->completeSegment();
    gathering_ = false;
    if (beginNext) {
        beginSegment(gatheringIndex_ + 1);
    } else {
        // Nothing follows, and nothing more is gathered.
        shared_.clear();
    }
}

// What the record needs of each frame, as it goes out: its place for the
// table of contents, the checksum, and the first and last frames.
void EncoderStream::noteHandedOut(const SegmentJob& job) {
    const std::vector<std::uint8_t>& frames = job.output.frames;
    record_.audioCrc = crc16(frames.data(), frames.size(), record_.audioCrc);
    std::size_t at = 0;
    for (std::size_t i = 0; i < job.output.framesKept; ++i) {
        FrameHeader header;
        readHeader(&frames[at], &header);
        const auto length = static_cast<std::uint32_t>(frameBytes(header));
        toc_->addFrame(bytesHandedOut_ + at);
        if (framesTaken_ == 0 && i == 0) {
            record_.firstFrameBytes = length;
            record_.firstFrameCheck = frameCheck(&frames[at], length);
        }
        if (i + 1 == job.output.framesKept) {
            record_.lastFrameBytes = length;
            record_.lastFrameCheck = frameCheck(&frames[at], length);
        }
        at += length;
    }
}

// The first segment that failed spoils the stream, with its reason.
ResultCode EncoderStream::checkDone() {
    for (const std::unique_ptr<SegmentJob>& job : done_) {
        if (job->output.result != kVorxOk) {
            failure_ = job->output.result;
            return failure_;
        }
    }
    return kVorxOk;
}

ResultCode EncoderStream::handOut(std::uint8_t* output, std::uint32_t* bytesProduced) {
    const ResultCode failed = checkDone();
    if (failed != kVorxOk) return failed;
    std::size_t size = infoFramePending_ ? infoFrame_.size() : 0;
    for (const std::unique_ptr<SegmentJob>& job : done_) size += job->output.frames.size();
    // Never past the size promised at opening, whatever went wrong.
    if (size > outputBufferSize()) {
        failure_ = kVorxEngineFault;
        return failure_;
    }
    std::uint8_t* at = output;
    if (infoFramePending_) {
        at = std::copy(infoFrame_.begin(), infoFrame_.end(), at);
        bytesHandedOut_ += infoFrame_.size();
        infoFramePending_ = false;
    }
    for (const std::unique_ptr<SegmentJob>& job : done_) {
        const std::vector<std::uint8_t>& frames = job->output.frames;
        if (!frames.empty()) std::memcpy(at, frames.data(), frames.size());
        at += frames.size();
        noteHandedOut(*job);
        bytesHandedOut_ += frames.size();
        framesTaken_ += job->output.framesKept;
    }
    for (std::unique_ptr<SegmentJob>& job : done_) pipeline_->recycle(std::move(job));
    done_.clear();
    *bytesProduced = static_cast<std::uint32_t>(size);
    return kVorxOk;
}

ResultCode EncoderStream::encode(std::uint32_t sampleCount, const std::int16_t* samples, std::uint8_t* output,
                                 std::uint32_t* bytesProduced) {
    std::lock_guard<std::mutex> lock(mutex_);
    const ResultCode state = usable();
    if (state != kVorxOk) return state;
    if (sampleCount == 0 || sampleCount > samplesPerChunk()) return kVorxBadSampleCount;
    if (samples == nullptr || output == nullptr || bytesProduced == nullptr) return kVorxNullArgument;

    try {
        if (valuesFed_ == 0) infoFramePending_ = true;
        valuesFed_ += sampleCount;
        const std::size_t full = valuesPerFrame();
        while (sampleCount > 0) {
            if (!current_) current_ = pipeline_->takeBuffer();
            const std::size_t take = std::min<std::size_t>(full - fill_, sampleCount);
            // Scaled on the way in, so each sample is touched once.
            std::transform(samples, samples + take, current_.get() + fill_, toEngineLevel);
            fill_ += take;
            samples += take;
            sampleCount -= static_cast<std::uint32_t>(take);
            if (fill_ < full) continue;
            endFrame();
            if (gathered_ == kSegmentInputFrames) completeSegment(true);
        }
        pipeline_->handOutDone(&done_);
    } catch (const std::bad_alloc&) {
        failure_ = kVorxOutOfMemory;
        return failure_;
    }
    return handOut(output, bytesProduced);
}

ResultCode EncoderStream::flush(std::uint8_t* output, std::uint32_t* bytesProduced) {
    std::lock_guard<std::mutex> lock(mutex_);
    const ResultCode state = usable();
    if (state != kVorxOk) return state;
    if (output == nullptr || bytesProduced == nullptr) return kVorxNullArgument;

    std::uint64_t total = 0;
    if (valuesFed_ > 0) {
        // Every real sample must come through the codec's delay; what
        // follows the input is silence.
        total = (samplesFed() + kCodecDelay + kSamplesPerFrame - 1) / kSamplesPerFrame;
        try {
            // The input's last frame, then silence up to the last frame
            // that the codec's delay reaches.
            if (current_) endFrame();
            for (;;) {
                const std::uint64_t first = segmentFirstFrame(gatheringIndex_);
                const std::uint64_t keptEnd = std::min(total, segmentEnd(gatheringIndex_));
                while (first + gathered_ < keptEnd) {
                    current_ = pipeline_->takeBuffer();
                    endFrame();
                }
                const bool last = keptEnd == total;
                completeSegment(!last);
                if (last) break;
            }
            pipeline_->waitForAll();
            pipeline_->handOutDone(&done_);
        } catch (const std::bad_alloc&) {
            failure_ = kVorxOutOfMemory;
            return failure_;
        }
    }
    // A failed segment keeps no frames: its own reason, not a miscount.
    const ResultCode failed = checkDone();
    if (failed != kVorxOk) return failed;
    std::uint64_t frames = framesTaken_;
    for (const std::unique_ptr<SegmentJob>& job : done_) frames += job->output.framesKept;
    if (frames != total) {
        failure_ = kVorxEngineFault;
        return failure_;
    }
    const ResultCode result = handOut(output, bytesProduced);
    if (result != kVorxOk) return result;
    keepRecord();
    state_ = State::kFlushed;
    return kVorxOk;
}

// Frames and bytes are counted as handed out; the padding makes the
// decoder's exact length the count of samples fed.
void EncoderStream::keepRecord() {
    record_.audioFrames = static_cast<std::uint32_t>(framesTaken_);
    record_.streamBytes = bytesHandedOut_;
    record_.infoFrameBytes = static_cast<std::uint32_t>(infoFrame_.size());
    record_.audioBitrate = format_.bitrate;
    record_.toc = toc_->table(bytesHandedOut_);
    record_.gapless.encoderDelay = kEngineDelay;
    const std::uint64_t decoded = framesTaken_ * kSamplesPerFrame;
    const std::uint64_t used = samplesFed() + kEngineDelay;
    record_.gapless.padding = static_cast<std::uint32_t>(decoded > used ? decoded - used : 0);
}

ResultCode EncoderStream::close(bool* keepRecord) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::kClosed) return kVorxStreamClosed;
    // A stream that handed out nothing has no file that a tag writer could
    // complete, so a record of it would never be taken and never released.
    *keepRecord = state_ == State::kFlushed && bytesHandedOut_ > 0;
    // Only the record stays for the tag writer; no worker outlives this.
    if (pipeline_) pipeline_->stopAndJoin();
    current_.reset();
    shared_.clear();
    done_.clear();
    pipeline_.reset();
    toc_.reset();
    state_ = State::kClosed;
    return kVorxOk;
}

bool EncoderStream::record(StreamRecord* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::kOpen) return false;
    *record = record_;
    return true;
}

void EncoderStream::abandon() {
    if (pipeline_) pipeline_->abandon();
    (void)pipeline_.release();
    (void)current_.release();
    state_ = State::kClosed;
}

}  // namespace vorx
