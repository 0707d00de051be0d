#ifndef VORX_BLOCK_DECODERS_H
#define VORX_BLOCK_DECODERS_H

#include <cstddef>
#include <cstdint>

#include "sample_format.h"

// One decoder per kind of sample. Each writes frames x channels
// interleaved values in 16-bit units and trusts its caller for the count:
// the bytes hold that many frames whole.

// PCM of any container, float, G.711: one frame after another.
void decodePcmFrames(const InputFormat& format, const std::uint8_t* bytes, std::size_t frames, float* samples);
void decodeFloatFrames(const InputFormat& format, const std::uint8_t* bytes, std::size_t frames, float* samples);
void decodeG711Frames(const InputFormat& format, const std::uint8_t* bytes, std::size_t frames, float* samples);

// One ADPCM block, or its first frames only: the last block of a file may be
// cut short, and a block's frames past framesPerBlock are padding.
void decodeAdpcm0x0011Block(const InputFormat& format, const std::uint8_t* block, std::size_t frames,
                            float* samples);
void decodeAdpcm0x0002Block(const InputFormat& format, const std::uint8_t* block, std::size_t frames,
                            float* samples);

// The frames held whole by the first byteCount bytes of a block.
std::size_t adpcm0x0011FramesHeld(const InputFormat& format, std::size_t byteCount);
std::size_t adpcm0x0002FramesHeld(const InputFormat& format, std::size_t byteCount);

#endif
