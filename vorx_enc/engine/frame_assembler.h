#ifndef VORX_ENC_FRAME_ASSEMBLER_H
#define VORX_ENC_FRAME_ASSEMBLER_H

#include <cstddef>
#include <cstdint>

#include "bounded_vector.h"
#include "mpeg/mpeg_frame.h"

namespace vorx {

// Gathers the engine's bytes, which come in 4-byte words rather than whole
// frames, and hands back whole frames only, each checked and mended.
class FrameAssembler {
public:
    // Empty, for this format, with all the room it will need; false when
    // there is no memory for it.
    [[nodiscard]] bool reset(const StreamFormat& format);

    // False when the bytes do not fit: more than the engine ever hands out.
    [[nodiscard]] bool append(const std::uint8_t* bytes, std::size_t count);

    // Moves complete frames, mended, to the end of *out, and the length of
    // each to the end of *lengths: as many as are complete, but never more
    // than maxFrames. False when the engine's bytes are not the frames of
    // this stream, or more than the room of *out or *lengths; the assembler
    // is then spoilt.
    [[nodiscard]] bool takeFrames(BoundedVector<std::uint8_t>* out, BoundedVector<std::uint16_t>* lengths,
                                  std::size_t maxFrames, std::size_t* framesTaken);

private:
    [[nodiscard]] bool mendFrame(std::uint8_t* frame, std::size_t length) const;

    StreamFormat format_;
    FrameHeader expected_;
    BoundedVector<std::uint8_t> pending_;
};

}  // namespace vorx

#endif
