#ifndef VORX_TESTS_MPEG_FRAME_LENGTH_H
#define VORX_TESTS_MPEG_FRAME_LENGTH_H

#include <cstddef>
#include <cstdint>

// The tests' own reading of an MPEG-1 Layer III frame header, the only kind
// of frame they expect. Written from the public frame format and apart from
// the library's reader, so that a fault there does not hide here.

// The length in bytes of the frame whose 4-byte header starts at header
// (144 x bitrate / sample rate, plus the padding byte), or 0 where no
// MPEG-1 Layer III header with a valid bitrate and sample rate starts there.
std::size_t mpegFrameLength(const std::uint8_t* header);

#endif
