#ifndef VORX_ENC_INFO_FRAME_H
#define VORX_ENC_INFO_FRAME_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "bounded_vector.h"
#include "mpeg/mpeg_frame.h"

// The first frame of every stream: a frame of the stream's own format whose
// side information is zero, so decoders take it for a header and not for
// audio, holding an "Info" header (the name that the frame-count header
// takes in a constant-bitrate stream). It is reserved empty when the stream
// starts and filled in by a tag writer once the file is complete.
//
// Its data area, from the "Info" text on: flags, frame count, byte count,
// 100-entry table of contents and a quality value (120 bytes, big-endian);
// then the 36-byte extension after the Info header: the encoder's name, its
// delay and padding, the music length and the checksums; then our own mark,
// by which the tag writers know a frame that they may fill.
//
// The byte count is a 32-bit field. A stream of 2^32 bytes or more leaves
// it out, as its flag allows: the flag is cleared and the fields after it
// move up by four bytes, as readers that follow the flags expect; the
// extension's music length, which has no flag, is 0 then (unknown). The
// mark stays where it is.
namespace vorx {

constexpr std::size_t kTocEntries = 100;

// Samples of delay that every decoder adds itself; the Info header gives
// only the encoder's own, which decoders add to this.
constexpr std::uint32_t kDecoderDelay = 529;

struct GaplessInfo {
    std::uint32_t encoderDelay = 0;
    std::uint32_t padding = 0;     // samples after the last real one
};

struct InfoContents {
    std::uint32_t audioFrames = 0;    // the Info frame not counted
    std::uint64_t streamBytes = 0;    // from the Info frame's first byte on
    std::array<std::uint8_t, kTocEntries> toc = {};
    std::uint32_t audioBitrate = 0;   // kbit/s of the audio frames
    std::uint16_t audioCrc = 0;       // over every byte after the Info frame
    bool hasGapless = false;          // only then is the extension written
    GaplessInfo gapless;
};

// The reserved frame: "Info" with no field present, and our mark. False
// when there is no memory for it.
[[nodiscard]] bool makeReservedInfoFrame(const StreamFormat& format, BoundedVector<std::uint8_t>* frame);
std::size_t reservedInfoFrameBytes(const StreamFormat& format);

// True for a frame of this library, reserved or filled: zero side
// information, "Info" and the mark. The length is the frame's own.
[[nodiscard]] bool isOurInfoFrame(const std::uint8_t* frame, std::size_t length);
// The delay and padding of a filled frame of ours, when it carries them.
[[nodiscard]] bool readGapless(const std::uint8_t* frame, GaplessInfo* gapless);

// Fills every field of a frame of ours in place; false, the frame left as
// it was, when it does not begin with a frame header.
[[nodiscard]] bool fillInfoFrame(std::uint8_t* frame, const InfoContents& contents);

}  // namespace vorx

#endif
