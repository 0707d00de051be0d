#ifndef VORX_TOOLS_ADPCM_0X0011_ENCODER_H
#define VORX_TOOLS_ADPCM_0X0011_ENCODER_H

#include <cstdint>
#include <vector>

// The 4-bit ADPCM of format tag 0x0011, written as its published
// description has it: a block starts, for each channel, with its first
// sample (16 bits), its step index and a zero byte; then come words of 4
// bytes, one channel's 8 samples each, the channels' words in turn, the
// low nibble of a byte first. The step rule is the program's decoder's
// (wav_input/adpcm_0x0011_nibble.h), which an encoder must follow.
namespace tone_wav {

// The samples a block of blockAlign bytes holds per channel.
unsigned adpcm0x0011SamplesPerBlock(unsigned channels, unsigned blockAlign);

// Interleaved 16-bit values as whole blocks; the last block is filled up
// with silence (a fact chunk tells a reader the true length).
std::vector<std::uint8_t> encodeAdpcm0x0011(const std::vector<std::int16_t>& samples, unsigned channels,
                                            unsigned blockAlign);

}  // namespace tone_wav

#endif
