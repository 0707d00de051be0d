#ifndef VORX_ENC_STREAM_RECORD_H
#define VORX_ENC_STREAM_RECORD_H

#include <cstdint>

#include "info_frame.h"

namespace vorx {

// What an encoding stream knows of its output that the file cannot tell:
// kept from the flush until the tag writer has used it.
struct StreamRecord {
    std::uint32_t audioFrames = 0;
    std::uint64_t streamBytes = 0;
    GaplessInfo gapless;
};

}  // namespace vorx

#endif
