#ifndef VORX_ENC_SEGMENT_ENCODER_H
#define VORX_ENC_SEGMENT_ENCODER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "mpeg/mpeg_frame.h"
#include "pipeline/segment_job.h"

namespace vorx {

// An engine's view of its segment's input: the frames one after another.
class SegmentInput {
public:
    virtual ~SegmentInput() = default;
    // Input frame `pass`, waiting until it is gathered; null past the
    // segment's last.
    virtual std::int16_t* frame(std::size_t pass) = 0;
    // The engine is done with input frame `pass`.
    virtual void passed(std::size_t pass) = 0;
    // Every frame gathered; final once frame() has returned null.
    virtual std::size_t framesGathered() const = 0;
};

// Encodes one segment: reads its input frames from `input`, passing each
// back once used, and fills *output; framesDropped leading frames are made
// and left out. Gives up early, with a failure, once `stop` is set.
//
// False when it ran short of memory before its first input frame, while
// nothing is changed, so that the segment can be encoded again elsewhere
// with the same bytes; any later failure is a code in output->result. It
// never throws (see bounded_vector.h).
using SegmentEncoder = std::function<bool(SegmentInput& input, std::size_t framesDropped, SegmentOutput* output,
                                          const std::atomic<bool>& stop)>;

// The library's own, one engine per segment.
SegmentEncoder engineSegmentEncoder(const StreamFormat& format);

}  // namespace vorx

#endif
