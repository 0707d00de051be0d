#ifndef VORX_ENC_FRAME_ASSEMBLER_H
#define VORX_ENC_FRAME_ASSEMBLER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpeg/mpeg_frame.h"

namespace vorx {

// Gathers the engine's bytes, which come in 4-byte words rather than whole
// frames, and hands back whole frames only, each checked and mended.
class FrameAssembler {
public:
    void reset(const StreamFormat& format);

    // Room for `bytes` pending bytes, so that append need not allocate.
    void reserve(std::size_t bytes) { pending_.reserve(bytes); }

    void append(const std::uint8_t* bytes, std::size_t count);

    // Moves complete frames, mended, to the end of *out, and the length of
    // each to the end of *lengths: as many as are complete, but never more
    // than maxFrames. False when the engine's bytes are not the frames of
    // this stream; the assembler is then spoilt.
    [[nodiscard]] bool takeFrames(std::vector<std::uint8_t>* out, std::vector<std::uint16_t>* lengths,
                                  std::size_t maxFrames, std::size_t* framesTaken);

private:
    [[nodiscard]] bool mendFrame(std::uint8_t* frame, std::size_t length) const;

    StreamFormat format_;
    FrameHeader expected_;
    std::vector<std::uint8_t> pending_;
};

}  // namespace vorx

#endif
