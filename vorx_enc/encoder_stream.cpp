#include "encoder_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "info_frame.h"
#include "vorx_enc/vorx_enc.h"
#include "segment_grid.h"
#include "shine_engine.h"

namespace vorx {
namespace {

// Engine and decoder together delay the signal by this many samples.
constexpr std::uint64_t kCodecDelay = kEngineDelay + kDecoderDelay;
// Segments that one call may hand out beyond those in flight at its start.
// An encode call completes at most the segment being gathered, which is in
// flight already (a chunk is one frame of input); the codec's delay is less
// than a frame, so the flush begins at most one more, and completes it.
constexpr std::size_t kMostSegmentsHandedIn = 1;

}  // namespace

ResultCode EncoderStream::open(const StreamFormat& format, unsigned workers) {
    std::lock_guard<std::mutex> lock(mutex_);
    format_ = format;
    pipeline_.reset(new (std::nothrow) SegmentPipeline(format, workers));
    if (!pipeline_) return kVorxOutOfMemory;
    mostInFlight_ = pipeline_->mostInFlight();
    return kVorxOk;
}

std::size_t EncoderStream::valuesPerFrame() const { return std::size_t{kSamplesPerFrame} * channelCount(format_.mode); }

std::uint32_t EncoderStream::samplesPerChunk() const { return static_cast<std::uint32_t>(valuesPerFrame()); }

// Enough for every segment that one call can hand out, each at its most
// frames, and the Info frame of the first call.
std::uint32_t EncoderStream::outputBufferSize() const {
    const std::size_t segments = mostInFlight_ + kMostSegmentsHandedIn;
    return static_cast<std::uint32_t>(reservedInfoFrameBytes(format_) +
                                      segments * kSegmentInputFrames * largestFrameBytes(format_));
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

// Hands in segment `index` as its gathering begins, with the frames that
// the one before it shares with it.
void EncoderStream::beginSegment(std::uint64_t index) {
    std::unique_ptr<Segment> segment(new Segment);
    segment->index = index;
    segment->framesDropped = static_cast<std::size_t>(segmentFramesDropped(index));
    filling_ = pipeline_->begin(std::move(segment), &finished_);
    gathered_ = 0;
    std::vector<FrameBuffer> shared = std::move(shared_);
    shared_.clear();
    for (FrameBuffer& frame : shared) deliverFrame(std::move(frame));
}

// The next input frame of the segment being gathered; a copy of it, too,
// when it is also one of the next segment's first frames.
void EncoderStream::deliverFrame(FrameBuffer frame) {
    if (segmentFirstFrame(filling_->index) + gathered_ >= segmentFirstFrame(filling_->index + 1)) {
        FrameBuffer copy = pipeline_->takeBuffer();
        std::copy(frame.get(), frame.get() + valuesPerFrame(), copy.get());
        shared_.push_back(std::move(copy));
    }
    pipeline_->deliver(filling_, std::move(frame));
    ++gathered_;
}

// The frame being filled goes to its segment, the rest of it silence.
void EncoderStream::endFrame() {
    std::fill(current_.get() + fill_, current_.get() + valuesPerFrame(), std::int16_t{0});
    if (filling_ == nullptr) beginSegment(0);
    deliverFrame(std::move(current_));
    fill_ = 0;
}

// The segment being gathered keeps frames up to keptEnd.
void EncoderStream::completeSegment(std::uint64_t keptEnd, bool beginNext) {
    const std::uint64_t index = filling_->index;
    pipeline_->complete(filling_, static_cast<std::size_t>(keptEnd - segmentFirstKept(index)));
    filling_ = nullptr;
    if (beginNext) {
        beginSegment(index + 1);
    } else {
        // Nothing follows, and nothing more is gathered.
        shared_.clear();
    }
}

// The first finished segment that failed spoils the stream.
ResultCode EncoderStream::checkFinished() {
    for (const std::unique_ptr<Segment>& segment : finished_) {
        if (segment->result != kVorxOk) {
            failure_ = segment->result;
            return failure_;
        }
    }
    return kVorxOk;
}

ResultCode EncoderStream::handOut(std::uint8_t* output, std::uint32_t* bytesProduced) {
    const ResultCode failed = checkFinished();
    if (failed != kVorxOk) return failed;
    std::size_t size = infoFramePending_ ? reservedInfoFrameBytes(format_) : 0;
    for (const std::unique_ptr<Segment>& segment : finished_) size += segment->frames.size();
    // Never past the size promised at opening, whatever went wrong.
    if (size > outputBufferSize()) {
        failure_ = kVorxEngineFault;
        return failure_;
    }
    std::uint8_t* at = output;
    if (infoFramePending_) {
        const std::vector<std::uint8_t> frame = reservedInfoFrame(format_);
        at = std::copy(frame.begin(), frame.end(), at);
        infoFramePending_ = false;
    }
    for (const std::unique_ptr<Segment>& segment : finished_) {
        if (!segment->frames.empty()) std::memcpy(at, segment->frames.data(), segment->frames.size());
        at += segment->frames.size();
        framesTaken_ += segment->framesKept;
    }
    finished_.clear();
    *bytesProduced = static_cast<std::uint32_t>(size);
    bytesHandedOut_ += size;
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
            if (gathered_ == kSegmentInputFrames) completeSegment(segmentEnd(filling_->index), true);
        }
        pipeline_->collect(&finished_);
        return handOut(output, bytesProduced);
    } catch (const std::bad_alloc&) {
        failure_ = kVorxOutOfMemory;
        return failure_;
    }
}

ResultCode EncoderStream::flush(std::uint8_t* output, std::uint32_t* bytesProduced) {
    std::lock_guard<std::mutex> lock(mutex_);
    const ResultCode state = usable();
    if (state != kVorxOk) return state;
    if (output == nullptr || bytesProduced == nullptr) return kVorxNullArgument;

    if (valuesFed_ > 0) {
        // Every real sample must come through the codec's delay; what
        // follows the input is silence.
        const std::uint64_t total = (samplesFed() + kCodecDelay + kSamplesPerFrame - 1) / kSamplesPerFrame;
        try {
            // The input's last frame, then silence up to the last frame
            // that the codec's delay reaches.
            if (current_) endFrame();
            for (;;) {
                const std::uint64_t first = segmentFirstFrame(filling_->index);
                const std::uint64_t keptEnd = std::min(total, segmentEnd(filling_->index));
                while (first + gathered_ < keptEnd) {
                    current_ = pipeline_->takeBuffer();
                    endFrame();
                }
                const bool last = keptEnd == total;
                completeSegment(keptEnd, !last);
                if (last) break;
            }
            pipeline_->finish(&finished_);
        } catch (const std::bad_alloc&) {
            failure_ = kVorxOutOfMemory;
            return failure_;
        }
        std::uint64_t frames = framesTaken_;
        for (const std::unique_ptr<Segment>& segment : finished_) frames += segment->framesKept;
        if (frames != total) {
            failure_ = kVorxEngineFault;
            return failure_;
        }
    }
    try {
        const ResultCode result = handOut(output, bytesProduced);
        if (result == kVorxOk) state_ = State::kFlushed;
        return result;
    } catch (const std::bad_alloc&) {
        failure_ = kVorxOutOfMemory;
        return failure_;
    }
}

ResultCode EncoderStream::close(bool* keepRecord) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::kClosed) return kVorxStreamClosed;
    // A stream that handed out nothing has no file that a tag writer could
    // complete, so a record of it would never be taken and never released.
    *keepRecord = state_ == State::kFlushed && bytesHandedOut_ > 0;
    // Only the counts stay for the tag writer; no worker outlives this.
    filling_ = nullptr;
    current_.reset();
    shared_.clear();
    if (pipeline_) pipeline_->stop();
    pipeline_.reset();
    finished_.clear();
    state_ = State::kClosed;
    return kVorxOk;
}

bool EncoderStream::record(StreamRecord* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::kOpen) return false;
    // Frames and bytes are counted as handed out; the padding makes the
    // decoder's exact length the count of samples fed.
    record->audioFrames = static_cast<std::uint32_t>(framesTaken_);
    record->streamBytes = bytesHandedOut_;
    record->gapless.encoderDelay = kEngineDelay;
    const std::uint64_t decoded = framesTaken_ * kSamplesPerFrame;
    const std::uint64_t used = samplesFed() + kEngineDelay;
    record->gapless.padding = static_cast<std::uint32_t>(decoded > used ? decoded - used : 0);
    return true;
}

}  // namespace vorx
