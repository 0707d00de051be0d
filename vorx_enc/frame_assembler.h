#ifndef VORX_ENC_FRAME_ASSEMBLER_H
#define VORX_ENC_FRAME_ASSEMBLER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpeg_frame.h"

namespace vorx {

// Gathers the engine's bytes, which come in 4-byte words rather than whole
// frames, and hands back whole frames only, each checked and mended.
class FrameAssembler {
public:
    void reset(const StreamFormat& format);

    void append(const std::uint8_t* bytes, std::size_t count);

    // Moves complete frames, mended, to the end of *out: as many as are
    // complete, but never more than maxFrames. False when the engine's bytes
    // are not the frames of this stream; the assembler is then spoilt.
    bool takeFrames(std::vector<std::uint8_t>* out, std::size_t maxFrames, std::size_t* framesTaken);

private:
    bool mendFrame(std::uint8_t* frame, std::size_t length) const;

    StreamFormat format_;
    FrameHeader expected_;
    std::vector<std::uint8_t> pending_;
};

// The engine decodes 9/8 as loud as its input and overflows, a tone turning
// to noise, once a spectral line passes about 0.78 of full scale (a full-scale
// square wave's fundamental is 4/pi). So the input is brought down by 4/9
// before the engine, and each granule's global gain raised by four steps of
// 2^(1/4), a factor of 2, after it: the loudest input stays below 0.57 inside
// the engine and comes back at its own level.
constexpr int kEngineInputNumerator = 4;
constexpr int kEngineInputDenominator = 9;
constexpr unsigned kGlobalGainRaise = 4;

}  // namespace vorx

#endif
