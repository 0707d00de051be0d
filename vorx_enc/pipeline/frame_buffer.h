#ifndef VORX_ENC_FRAME_BUFFER_H
#define VORX_ENC_FRAME_BUFFER_H

#include <cstdint>
#include <memory>

namespace vorx {

// One frame of input, interleaved, already at the engine's level.
using FrameBuffer = std::unique_ptr<std::int16_t[]>;

}  // namespace vorx

#endif
