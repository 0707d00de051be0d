#ifndef VORX_SAMPLE_DECODER_H
#define VORX_SAMPLE_DECODER_H

#include <cstddef>
#include <cstdint>

#include "sample_format.h"
#include "wav_header.h"

// The data chunk's bytes to interleaved float samples in 16-bit units:
// full scale is -32768..32767, so 8- and 16-bit PCM, G.711 and ADPCM give
// exact integers, 24- and 32-bit PCM exact values with a fraction (their
// top, 32767.996, just above 32767: rounding to 16 bits clips it), and
// float is clipped to -32768..32767 (infinities to full scale, NaN to 0).
//
// The caller reads whole blocks (format.blockBytes each); only the last
// piece of the data may be shorter. Each block is decoded on its own, so
// any cut of the data at block boundaries gives the same samples, and
// pieces may be decoded in any order or on any thread.

// The frames decodeBlocks makes of byteCount bytes: every whole block's,
// then those of a last partial block that it holds whole (none when even
// the block's header is incomplete). Not capped at format.totalFrames.
std::uint64_t framesInBytes(const InputFormat& format, std::uint64_t byteCount);

// Decodes bytes into samples, which has room for framesInBytes(format,
// byteCount) x format.channels values, and returns the frames written. The
// caller drops what lies past format.totalFrames (an ADPCM block's padding).
std::size_t decodeBlocks(const InputFormat& format, const std::uint8_t* bytes, std::size_t byteCount,
                         float* samples);

// The file that needs no conversion at all, read as the program always has:
// a 44-byte header, 44100 Hz, 2 channels, 16-bit PCM.
bool isCanonicalInput(const WavLayout& layout);

#endif
