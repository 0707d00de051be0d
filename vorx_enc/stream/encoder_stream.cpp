#include "stream/encoder_stream.h"

#include <new>
#include <utility>

#include "tag/info_frame.h"
#include "engine/segment_encoder.h"
#include "pipeline/segment_grid.h"
#include "engine/shine_engine.h"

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
    bounds_ = streamBounds(format, workers, oneThreadSet);
    BoundedVector<std::uint8_t> infoFrame;
    if (!makeReservedInfoFrame(format, &infoFrame)) return kVorxOutOfMemory;
    pipeline_.reset(makePlain<SegmentPipeline>(engineSegmentEncoder(format), bounds_, std::move(infoFrame), true));
    if (!pipeline_ || !pipeline_->prepare()) {
        pipeline_.reset();
        return kVorxOutOfMemory;
    }
    return kVorxOk;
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

// The first failure spoils the stream, with its reason.
ResultCode EncoderStream::spoiltBy(ResultCode failure) {
    if (failure != kVorxOk) failure_ = failure;
    return failure;
}

ResultCode EncoderStream::encode(std::uint32_t sampleCount, const std::int16_t* samples, std::uint8_t* output,
                                 std::uint32_t* bytesProduced) {
    std::lock_guard<std::mutex> lock(mutex_);
    const ResultCode state = usable();
    if (state != kVorxOk) return state;
    if (sampleCount == 0 || sampleCount > samplesPerChunk()) return kVorxBadSampleCount;
    if (samples == nullptr || output == nullptr || bytesProduced == nullptr) return kVorxNullArgument;

    CallOutput out{output, outputBufferSize(), 0};
    valuesFed_ += sampleCount;
    const ResultCode result = pipeline_->feedAndHandOutReady(samples, sampleCount, &out);
    if (spoiltBy(result) != kVorxOk) return result;
    *bytesProduced = static_cast<std::uint32_t>(out.written);
    return kVorxOk;
}

ResultCode EncoderStream::flush(std::uint8_t* output, std::uint32_t* bytesProduced) {
    std::lock_guard<std::mutex> lock(mutex_);
    const ResultCode state = usable();
    if (state != kVorxOk) return state;
    if (output == nullptr || bytesProduced == nullptr) return kVorxNullArgument;

    // Every real sample must come through the codec's delay; what follows
    // the input is silence.
    const std::uint64_t total =
        valuesFed_ == 0 ? 0 : (samplesFed() + kCodecDelay + kSamplesPerFrame - 1) / kSamplesPerFrame;
    CallOutput out{output, outputBufferSize(), 0};
    ResultCode result = pipeline_->finishAndHandOutAll(total, &out);
    // A failed segment's own code comes first, not a miscount.
    if (result == kVorxOk && pipeline_->handedOut().frames() != total) result = kVorxEngineFault;
    if (spoiltBy(result) != kVorxOk) return result;
    *bytesProduced = static_cast<std::uint32_t>(out.written);
    keepRecord();
    state_ = State::kFlushed;
    return kVorxOk;
}

// Frames and bytes are counted as handed out; the padding makes the
// decoder's exact length the count of samples fed.
void EncoderStream::keepRecord() {
    const HandedOutRecord& handedOut = pipeline_->handedOut();
    handedOut.fill(&record_);
    record_.audioBitrate = format_.bitrate;
    record_.gapless.encoderDelay = kEngineDelay;
    const std::uint64_t decoded = handedOut.frames() * kSamplesPerFrame;
    const std::uint64_t used = samplesFed() + kEngineDelay;
    record_.gapless.padding = static_cast<std::uint32_t>(decoded > used ? decoded - used : 0);
}

ResultCode EncoderStream::close(bool* keepRecord) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::kClosed) return kVorxStreamClosed;
    // A stream that handed out nothing has no file that a tag writer could
    // complete, so a record of it would never be taken and never released.
    *keepRecord = state_ == State::kFlushed && record_.streamBytes > 0;
    // Only the record stays for the tag writer; no worker outlives this.
    if (pipeline_) pipeline_->stopAndJoin();
    pipeline_.reset();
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
    state_ = State::kClosed;
}

}  // namespace vorx
