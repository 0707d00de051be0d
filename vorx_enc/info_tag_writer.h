#ifndef VORX_ENC_INFO_TAG_WRITER_H
#define VORX_ENC_INFO_TAG_WRITER_H

#include "vorx_enc/vorx_enc.h"
#include "stream_record.h"

namespace vorx {

// Completes a closed output file on disk: reads it whole, frame by frame,
// and fills the reserved Info frame at its start. With a record, the file
// must hold exactly that stream, and the frame gets the exact delay and
// padding too; without one, it gets what the file alone tells. A file that
// does not begin with an Info frame of ours is left unchanged.
ResultCode completeInfoTag(const char* fileName, const StreamRecord* record);

}  // namespace vorx

#endif
