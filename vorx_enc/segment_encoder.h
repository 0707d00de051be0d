#ifndef VORX_ENC_SEGMENT_ENCODER_H
#define VORX_ENC_SEGMENT_ENCODER_H

#include <atomic>
#include <cstddef>
#include <functional>

#include "mpeg/mpeg_frame.h"
#include "segment_input.h"
#include "segment_job.h"

namespace vorx {

// Encodes one segment: reads its input frames from `input`, passing each
// back once used, and fills *output; framesDropped leading frames are made
// and left out. Gives up early, with a failure, once `stop` is set.
//
// It may throw std::bad_alloc only before its first input frame, while
// nothing is changed, so that the segment can be encoded again elsewhere
// with the same bytes; any later failure is a code in output->result.
using SegmentEncoder = std::function<void(SegmentInput& input, std::size_t framesDropped, SegmentOutput* output,
                                          const std::atomic<bool>& stop)>;

// The library's own, one engine per segment.
SegmentEncoder engineSegmentEncoder(const StreamFormat& format);

}  // namespace vorx

#endif
