#ifndef VORX_ENC_FRAME_BUFFER_H
#define VORX_ENC_FRAME_BUFFER_H

#include <cstdint>
#include <memory>

#include "plain_allocation.h"

namespace vorx {

// One frame of input, interleaved, already at the engine's level; made by
// allocatePlain.
using FrameBuffer = std::unique_ptr<std::int16_t[], FreePlain>;

}  // namespace vorx

#endif
