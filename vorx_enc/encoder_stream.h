#ifndef VORX_ENC_ENCODER_STREAM_H
#define VORX_ENC_ENCODER_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "frame_buffer.h"
#include "mpeg/mpeg_frame.h"
#include "segment_job.h"
#include "segment_pipeline.h"
#include "stream/stream_record.h"
#include "tag/toc_sampler.h"

namespace vorx {

// One encoding stream: gathers the input a frame at a time into segments
// (segment_grid.h) for the pipeline, hands out their frames in stream
// order behind a reserved Info frame, and gathers as it hands them out
// what the tag writer needs, kept once it is flushed. Every call locks the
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
    ResultCode open(const StreamFormat& format, unsigned workers, bool oneThreadSet);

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

    // For a fork child: the workers, which the child does not have, and
    // everything they touch are dropped without a join, a lock or a free.
    void abandon();

private:
    enum class State { kOpen, kFlushed, kClosed };

    std::size_t valuesPerFrame() const;
    std::uint64_t samplesFed() const;
    void beginSegment(std::uint64_t index);
    void deliverFrame(FrameBuffer frame);
    void endFrame();
    void completeSegment(bool beginNext);
    ResultCode checkDone();
    ResultCode handOut(std::uint8_t* output, std::uint32_t* bytesProduced);
    void noteHandedOut(const SegmentJob& job);
    void keepRecord();
    ResultCode usable() const;

    std::mutex mutex_;
    State state_ = State::kOpen;
    StreamFormat format_;
    bool oneThreadSet_ = false;
    std::unique_ptr<SegmentPipeline> pipeline_;
    bool gathering_ = false;             // a segment is being gathered
    std::uint64_t gatheringIndex_ = 0;
    std::size_t gathered_ = 0;           // its input frames delivered
    FrameBuffer current_;                // the frame being filled
    std::size_t fill_ = 0;               // values in it
    std::vector<FrameBuffer> shared_;    // copies of the frames that begin the next segment
    std::vector<std::unique_ptr<SegmentJob>> done_;  // in stream order, not yet handed out
    std::vector<std::uint8_t> infoFrame_;  // reserved, made at opening so that handing out never allocates
    bool infoFramePending_ = false;
    std::uint64_t valuesFed_ = 0;      // 16-bit values, all channels
    std::uint64_t framesTaken_ = 0;    // audio frames handed out
    std::uint64_t bytesHandedOut_ = 0;
    ResultCode failure_ = 0;           // once set, the stream is spoilt

    // Gathered at hand-out for the record.
    std::unique_ptr<TocSampler> toc_;
    StreamRecord record_;
};

}  // namespace vorx

#endif
