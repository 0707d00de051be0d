#ifndef VORX_SAMPLE_FORMAT_H
#define VORX_SAMPLE_FORMAT_H

#include <cstdint>
#include <string>

// What the data chunk holds, as the decoders need it: one record per input,
// filled by the header reader once the fmt chunk has passed every check.

enum class SampleKind {
    pcmUnsigned8,  // 8-bit PCM, unsigned, 128 is silence
    pcm16,
    pcm24,
    pcm32,
    float32,       // IEEE float, full scale at +-1.0
    float64,
    muLaw,         // G.711, one byte per sample
    aLaw,          // G.711, one byte per sample
    adpcm0x0011,   // 4-bit ADPCM of format tag 0x0011
    adpcm0x0002,   // 4-bit ADPCM of format tag 0x0002, with its coefficient table
};

constexpr std::uint64_t kUnknownFrames = UINT64_MAX;
// The ADPCM of format tag 0x0002 picks its predictor by a byte, so no block
// can reach a coefficient pair past the 256th.
constexpr unsigned kMaxAdpcmCoefficients = 256;

struct InputFormat {
    SampleKind kind = SampleKind::pcm16;
    std::uint32_t sampleRate = 0;   // 1000 to 384000
    std::uint16_t channels = 0;     // 1 to 8
    // The speaker bits of the extensible format (front left 0x1, front right
    // 0x2, front centre 0x4, LFE 0x8, back left 0x10, ...), 0 when the file
    // names none: a mixdown then needs a rule of its own.
    std::uint32_t channelMask = 0;
    // The container's bits (8/16/24/32 for PCM) and how many of them carry
    // the sample, from the top; the others are cleared when decoding.
    std::uint16_t bitsPerSample = 0;
    std::uint16_t validBits = 0;
    // Read in whole blocks: one frame for PCM, float and G.711 (blockBytes
    // is then the frame's size), a header and its nibbles for ADPCM.
    std::uint32_t blockBytes = 0;
    std::uint32_t framesPerBlock = 0;
    // The length in frames: the fact chunk's count where a non-PCM format
    // gives one (it drops an ADPCM block's padding, and stays within what
    // the data holds), else every whole frame of the data chunk;
    // kUnknownFrames when a pipe's data runs to its end without a fact count.
    // Decoding stops there: the frames past it are the last block's padding.
    std::uint64_t totalFrames = kUnknownFrames;
    // The ADPCM of format tag 0x0002: its table of predictor pairs.
    std::uint16_t coefficientCount = 0;
    std::int16_t coefficients[kMaxAdpcmCoefficients][2] = {};
};

// The bytes of one sample of one channel; 0 for ADPCM, which packs nibbles.
std::uint32_t sampleBytesOf(SampleKind kind);

// "48000 Hz, 1 channel, 24-bit", "22050 Hz, 2 channels, 4-bit ADPCM of
// format tag 0x0011": what the console says was found.
std::string describeInputFormat(const InputFormat& format);

#endif
