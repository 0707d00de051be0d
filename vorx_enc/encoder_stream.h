#ifndef VORX_ENC_ENCODER_STREAM_H
#define VORX_ENC_ENCODER_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "mpeg_frame.h"
#include "segment.h"
#include "segment_pipeline.h"
#include "stream_record.h"

namespace vorx {

// One encoding stream: gathers the input a frame at a time into segments
// (segment_grid.h) for the pipeline's workers, hands out their frames in stream order behind
// a reserved Info frame, and keeps what the tag writer needs once it is
// closed. Every call locks the stream, so one stream may be used from
// several threads, one call at a time.
class EncoderStream {
public:
    // kVorxOk or the reason the stream could not be opened. `workers`
    // threads encode it; with one, the calling thread does.
    ResultCode open(const StreamFormat& format, unsigned workers);

    std::uint32_t samplesPerChunk() const;
    std::uint32_t outputBufferSize() const;

    ResultCode encode(std::uint32_t sampleCount, const std::int16_t* samples, std::uint8_t* output,
                      std::uint32_t* bytesProduced);
    ResultCode flush(std::uint8_t* output, std::uint32_t* bytesProduced);
    // Stops and joins the workers and frees the engines. True when the
    // stream was flushed and its record is to be kept for the tag writer.
    ResultCode close(bool* keepRecord);
    // The record of a flushed stream; false before the flush.
    bool record(StreamRecord* record);

private:
    enum class State { kOpen, kFlushed, kClosed };

    std::size_t valuesPerFrame() const;
    std::uint64_t samplesFed() const;
    void beginSegment(std::uint64_t index);
    void deliverFrame(FrameBuffer frame);
    void endFrame();
    void completeSegment(std::uint64_t keptEnd, bool beginNext);
    ResultCode checkFinished();
    ResultCode handOut(std::uint8_t* output, std::uint32_t* bytesProduced);
    ResultCode usable() const;

    std::mutex mutex_;
    State state_ = State::kOpen;
    StreamFormat format_;
    std::size_t mostInFlight_ = 0;
    std::unique_ptr<SegmentPipeline> pipeline_;
    Segment* filling_ = nullptr;         // being gathered; the pipeline owns it
    std::size_t gathered_ = 0;           // its input frames delivered
    FrameBuffer current_;                // the frame being filled
    std::size_t fill_ = 0;               // values in it
    std::vector<FrameBuffer> shared_;    // copies of the frames that begin the next segment
    std::vector<std::unique_ptr<Segment>> finished_;  // in stream order, not yet handed out
    bool infoFramePending_ = false;
    std::uint64_t valuesFed_ = 0;      // 16-bit values, all channels
    std::uint64_t framesTaken_ = 0;    // audio frames handed out
    std::uint64_t bytesHandedOut_ = 0;
    ResultCode failure_ = 0;           // once set, the stream is spoilt
};

}  // namespace vorx

#endif
