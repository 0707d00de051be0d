#ifndef VORX_ENC_ENCODER_STREAM_H
#define VORX_ENC_ENCODER_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "mpeg/mpeg_frame.h"
#include "pipeline/segment_pipeline.h"
#include "pipeline/stream_bounds.h"
#include "stream/stream_record.h"

namespace vorx {

// One encoding stream: the order of its calls, their arguments, and the
// record kept for the tag writer once it is flushed. Its segments, from the
// input to the frames handed out, are its pipeline's. Every call locks the
// stream, so one stream may be used from several threads, one call at a
// time.
//
// Only close() stops and joins the stream's workers. The destructor of a
// stream that was never closed (the end of the process) abandons them.
class EncoderStream {
public:
    EncoderStream() = default;
    ~EncoderStream();
    EncoderStream(const EncoderStream&) = delete;
    EncoderStream& operator=(const EncoderStream&) = delete;

    // kVorxOk or the reason the stream could not be opened. `workers`
    // threads encode it; with one, the calling thread does. The output
    // buffer is the one-thread size only when oneThreadSet: it depends on
    // the setting, not on what the machine gives.
    [[nodiscard]] ResultCode open(const StreamFormat& format, unsigned workers, bool oneThreadSet);

    std::uint32_t samplesPerChunk() const { return bounds_.samplesPerChunk; }
    std::uint32_t outputBufferSize() const { return bounds_.publishedOutputBufferSize; }

    [[nodiscard]] ResultCode encode(std::uint32_t sampleCount, const std::int16_t* samples, std::uint8_t* output,
                                    std::uint32_t* bytesProduced);
    [[nodiscard]] ResultCode flush(std::uint8_t* output, std::uint32_t* bytesProduced);
    // Stops and joins the workers and frees the engines. True when the
    // stream was flushed and its record is to be kept for the tag writer.
    [[nodiscard]] ResultCode close(bool* keepRecord);
    // The record of a flushed stream; false before the flush.
    [[nodiscard]] bool record(StreamRecord* record);

    // For a fork child: the workers, which the child does not have, and
    // everything they touch are dropped without a join, a lock or a free.
    void abandon();

private:
    enum class State { kOpen, kFlushed, kClosed };

    std::uint64_t samplesFed() const;
    void keepRecord();
    [[nodiscard]] ResultCode usable() const;
    [[nodiscard]] ResultCode spoiltBy(ResultCode failure);

    std::mutex mutex_;
    State state_ = State::kOpen;
    StreamFormat format_;
    StreamBounds bounds_;
    PlainPtr<SegmentPipeline> pipeline_;
    std::uint64_t valuesFed_ = 0;       // 16-bit values, all channels
    ResultCode failure_ = 0;            // once set, the stream is spoilt
    StreamRecord record_;
};

}  // namespace vorx

#endif
