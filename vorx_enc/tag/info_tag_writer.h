#ifndef VORX_ENC_INFO_TAG_WRITER_H
#define VORX_ENC_INFO_TAG_WRITER_H

#include "vorx_enc/vorx_enc.h"
#include "stream/stream_record.h"

namespace vorx {

// Completes a closed output file on disk: fills the reserved Info frame at
// its start. With a record, everything comes from it, the exact delay and
// padding too, and the file is read only to know that it holds that
// stream; without one, the file is read whole, frame by frame, for what it
// alone tells. A file that does not begin with an Info frame of ours is
// left unchanged.
[[nodiscard]] ResultCode completeInfoTag(const char* fileName, const StreamRecord* record);

}  // namespace vorx

#endif
