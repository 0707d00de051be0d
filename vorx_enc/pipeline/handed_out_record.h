#ifndef VORX_ENC_HANDED_OUT_RECORD_H
#define VORX_ENC_HANDED_OUT_RECORD_H

#include <cstddef>
#include <cstdint>

#include "pipeline/segment_job.h"
#include "stream/stream_record.h"
#include "tag/toc_sampler.h"

namespace vorx {

// What the tag writer will need of a stream's output, gathered as it is
// handed out, from the frame lengths that come with each segment: the
// table of contents, the checksum, the first and the last frame, the
// counts. Its memory is fixed when it is made.
class HandedOutRecord {
public:
    void addInfoFrame(std::size_t bytes);
    // A segment's kept frames, as they went out.
    void addSegment(const SegmentOutput& output);

    std::uint64_t frames() const { return frames_; }
    std::uint64_t bytes() const { return bytes_; }
    // Everything but what the stream itself knows (the delay and padding,
    // the bitrate).
    void fill(StreamRecord* record) const;

private:
    TocSampler toc_;
    std::uint64_t frames_ = 0;
    std::uint64_t bytes_ = 0;  // the Info frame's and the audio frames'
    std::uint32_t infoFrameBytes_ = 0;
    std::uint16_t audioCrc_ = 0;
    std::uint32_t firstFrameBytes_ = 0;
    std::uint32_t firstFrameCheck_ = 0;
    std::uint32_t lastFrameBytes_ = 0;
    std::uint32_t lastFrameCheck_ = 0;
};

}  // namespace vorx

#endif
