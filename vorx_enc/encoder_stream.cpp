#include "encoder_stream.h"

#include <algorithm>
#include <cstring>

#include "info_frame.h"
#include "result_codes.h"

namespace vorx {
namespace {

// Engine and decoder together delay the signal by this many samples.
constexpr std::uint64_t kCodecDelay = kEngineDelay + kDecoderDelay;
// An encode call finishes at most one pass, which completes at most two
// frames (the engine keeps up to 3 bytes of a frame back until the next
// pass); the flush adds at most the partial pass and one pass of silence
// and completes at most three. The first call adds the Info frame.
constexpr std::size_t kMostFramesPerCall = 3;

// value * 4/9, rounded to nearest, in 16.16 fixed point: a multiply and a
// shift, which the compiler vectorises, where a division per sample cost
// more than all the rest of the library's own work.
constexpr std::int32_t kEngineInputScale =
    (kEngineInputNumerator * 65536 + kEngineInputDenominator / 2) / kEngineInputDenominator;

std::int16_t toEngineLevel(std::int16_t value) {
    return static_cast<std::int16_t>((value * kEngineInputScale + 32768) >> 16);
}

}  // namespace

ResultCode EncoderStream::open(const StreamFormat& format) {
    std::lock_guard<std::mutex> lock(mutex_);
    format_ = format;
    // The settings were checked already; the engine fails only for memory.
    if (!engine_.open(format)) return kVorxOutOfMemory;
    assembler_.reset(format);
    pass_.assign(samplesPerChunk(), 0);
    ready_.reserve(outputBufferSize());
    return kVorxOk;
}

std::uint32_t EncoderStream::samplesPerChunk() const {
    return kSamplesPerFrame * channelCount(format_.mode);
}

std::uint32_t EncoderStream::outputBufferSize() const {
    return static_cast<std::uint32_t>(reservedInfoFrameBytes(format_) +
                                      kMostFramesPerCall * largestFrameBytes(format_));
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
    if (spoilt_) return kVorxEngineFault;
    return kVorxOk;
}

void EncoderStream::queueInfoFrame() {
    const std::vector<std::uint8_t> frame = reservedInfoFrame(format_);
    ready_.insert(ready_.end(), frame.begin(), frame.end());
}

// A pass that is not full (the last one, or one of silence at the end) is
// completed with silence.
void EncoderStream::runPass() {
    std::fill(pass_.begin() + static_cast<std::ptrdiff_t>(passFill_), pass_.end(), std::int16_t{0});
    std::size_t byteCount = 0;
    const std::uint8_t* bytes = engine_.encodePass(pass_.data(), &byteCount);
    // The engine's buffer lives only until its next call: copy it at once.
    if (bytes != nullptr) assembler_.append(bytes, byteCount);
    ++passesEncoded_;
    passFill_ = 0;
}

bool EncoderStream::collectFrames(std::size_t maxFrames) {
    std::size_t taken = 0;
    if (!assembler_.takeFrames(&ready_, maxFrames, &taken)) {
        spoilt_ = true;
        return false;
    }
    framesTaken_ += taken;
    return true;
}

ResultCode EncoderStream::handOut(std::uint8_t* output, std::uint32_t* bytesProduced) {
    // Never past the size promised at opening, whatever went wrong.
    if (ready_.size() > outputBufferSize()) {
        spoilt_ = true;
        return kVorxEngineFault;
    }
    if (!ready_.empty()) std::memcpy(output, ready_.data(), ready_.size());
    *bytesProduced = static_cast<std::uint32_t>(ready_.size());
    bytesHandedOut_ += ready_.size();
    ready_.clear();
    return kVorxOk;
}

ResultCode EncoderStream::encode(std::uint32_t sampleCount, const std::int16_t* samples, std::uint8_t* output,
                                 std::uint32_t* bytesProduced) {
    std::lock_guard<std::mutex> lock(mutex_);
    const ResultCode state = usable();
    if (state != kVorxOk) return state;
    if (sampleCount == 0 || sampleCount > samplesPerChunk()) return kVorxBadSampleCount;
    if (samples == nullptr || output == nullptr || bytesProduced == nullptr) return kVorxNullArgument;

    if (valuesFed_ == 0) queueInfoFrame();
    valuesFed_ += sampleCount;
    while (sampleCount > 0) {
        const std::size_t room = pass_.size() - passFill_;
        const std::size_t take = std::min<std::size_t>(room, sampleCount);
        // Scaled on the way in, so each sample is touched once.
        std::transform(samples, samples + take, pass_.begin() + static_cast<std::ptrdiff_t>(passFill_),
                       toEngineLevel);
        passFill_ += take;
        samples += take;
        sampleCount -= static_cast<std::uint32_t>(take);
        if (passFill_ == pass_.size()) {
            runPass();
            if (!collectFrames(kMostFramesPerCall)) return kVorxEngineFault;
        }
    }
    return handOut(output, bytesProduced);
}

ResultCode EncoderStream::flush(std::uint8_t* output, std::uint32_t* bytesProduced) {
    std::lock_guard<std::mutex> lock(mutex_);
    const ResultCode state = usable();
    if (state != kVorxOk) return state;
    if (output == nullptr || bytesProduced == nullptr) return kVorxNullArgument;

    if (valuesFed_ > 0) {
        // The partial pass, completed with silence, then silence until every
        // real sample has come through the codec's delay.
        if (passFill_ > 0) runPass();
        while (passesEncoded_ * kSamplesPerFrame < samplesFed() + kCodecDelay) runPass();
        // The engine keeps the last bytes of its last frame back until its
        // next pass, and its own flush leaves them out. One more pass pushes
        // them out; its own frame is dropped.
        const std::uint64_t wanted = passesEncoded_;
        runPass();
        if (!collectFrames(static_cast<std::size_t>(wanted - framesTaken_)) || framesTaken_ != wanted) {
            spoilt_ = true;
            return kVorxEngineFault;
        }
    }
    const ResultCode result = handOut(output, bytesProduced);
    if (result == kVorxOk) state_ = State::kFlushed;
    return result;
}

ResultCode EncoderStream::close(bool* keepRecord) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::kClosed) return kVorxStreamClosed;
    // A stream that handed out nothing has no file that a tag writer could
    // complete, so a record of it would never be taken and never released.
    *keepRecord = state_ == State::kFlushed && bytesHandedOut_ > 0;
    engine_.close();
    // Only the counts stay for the tag writer.
    std::vector<std::int16_t>().swap(pass_);
    std::vector<std::uint8_t>().swap(ready_);
    assembler_.reset(format_);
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
