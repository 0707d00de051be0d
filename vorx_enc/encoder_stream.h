#ifndef VORX_ENC_ENCODER_STREAM_H
#define VORX_ENC_ENCODER_STREAM_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "encoder_contract.h"
#include "frame_assembler.h"
#include "mpeg_frame.h"
#include "shine_engine.h"
#include "stream_record.h"

namespace vorx {

// One encoding stream: feeds the engine whole passes, hands out whole
// frames behind a reserved Info frame, and keeps what the tag writer needs
// once it is closed. Every call locks the stream, so one stream may be used
// from several threads, one call at a time.
class EncoderStream {
public:
    // kVorxOk or the reason the engine could not be opened.
    ResultCode open(const StreamFormat& format);

    std::uint32_t samplesPerChunk() const;
    std::uint32_t outputBufferSize() const;

    ResultCode encode(std::uint32_t sampleCount, const std::int16_t* samples, std::uint8_t* output,
                      std::uint32_t* bytesProduced);
    ResultCode flush(std::uint8_t* output, std::uint32_t* bytesProduced);
    // Frees the engine. True when the stream was flushed and its record is
    // to be kept for the tag writer.
    ResultCode close(bool* keepRecord);
    // The record of a flushed stream; false before the flush.
    bool record(StreamRecord* record);

private:
    enum class State { kOpen, kFlushed, kClosed };

    void queueInfoFrame();
    void runPass();
    std::uint64_t samplesFed() const;
    bool collectFrames(std::size_t maxFrames);
    ResultCode handOut(std::uint8_t* output, std::uint32_t* bytesProduced);
    ResultCode usable() const;

    std::mutex mutex_;
    State state_ = State::kOpen;
    StreamFormat format_;
    ShineEngine engine_;
    FrameAssembler assembler_;
    std::vector<std::int16_t> pass_;  // the pass being gathered, scaled for the engine
    std::size_t passFill_ = 0;
    std::vector<std::uint8_t> ready_;        // whole frames not yet handed out
    std::uint64_t valuesFed_ = 0;            // 16-bit values, all channels
    std::uint64_t passesEncoded_ = 0;
    std::uint64_t framesTaken_ = 0;
    std::uint64_t bytesHandedOut_ = 0;
    bool spoilt_ = false;
};

}  // namespace vorx

#endif
