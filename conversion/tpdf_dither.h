#ifndef VORX_TPDF_DITHER_H
#define VORX_TPDF_DITHER_H

#include <cstddef>
#include <cstdint>

// Samples in 16-bit units to 16-bit integers. A value that is already an
// integer in range is taken exactly; any other gets triangular dither of
// +-1 LSB before it is rounded and clipped. The dither's random values come
// from the sample's own index in the output stream and a fixed seed, so the
// result depends on nothing but the samples and where they lie: not on how
// the stream is cut into blocks, nor on which thread does it.

// count samples of one stream; firstIndex is the index of samples[0] in it.
void ditherTo16Bits(const float* samples, std::size_t count, std::uint64_t firstIndex, std::int16_t* output);

// The same for mono: each value goes to both sides of a stereo frame, the
// two sides always equal (the dither is keyed by the frame).
void ditherMonoToStereo16Bits(const float* samples, std::size_t frames, std::uint64_t firstFrame,
                              std::int16_t* output);

#endif
