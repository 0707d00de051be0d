#ifndef VORX_ENC_STREAM_RECORD_H
#define VORX_ENC_STREAM_RECORD_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "tag/info_frame.h"

namespace vorx {

// What an encoding stream knows of its output, gathered as the frames are
// handed out: everything the Info frame needs, so the tag writer reads only
// enough of the file to know that it holds this stream. Kept from the
// flush until the tag writer has used it, so it is small.
struct StreamRecord {
    std::uint32_t audioFrames = 0;
    std::uint64_t streamBytes = 0;  // the Info frame's and the audio frames'
    std::uint32_t infoFrameBytes = 0;
    GaplessInfo gapless;
    std::uint32_t audioBitrate = 0;
    std::uint16_t audioCrc = 0;
    std::array<std::uint8_t, kTocEntries> toc = {};
    // The first and the last audio frame, to tell this stream's file from
    // another's: their lengths and a checksum of each.
    std::uint32_t firstFrameBytes = 0;
    std::uint32_t firstFrameCheck = 0;
    std::uint32_t lastFrameBytes = 0;
    std::uint32_t lastFrameCheck = 0;
};

// The check kept of a frame: 32-bit FNV-1a.
std::uint32_t frameCheck(const std::uint8_t* frame, std::size_t length);

}  // namespace vorx

#endif
