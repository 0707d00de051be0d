#ifndef VORX_TOOLS_TONE_WAV_H
#define VORX_TOOLS_TONE_WAV_H

#include <cstdint>
#include <string>
#include <vector>

// Test signals of our own, written as canonical 44-byte-header WAV files:
// the demo's sample and the tests' inputs.
namespace tone_wav {

struct Tone {
    double leftHertz = 440.0;
    double rightHertz = 660.0;
    double amplitude = 0.5;        // of full scale, 1.0 peaks at 32767
    double seconds = 3.0;
    std::uint32_t sampleRate = 44100;
    unsigned channels = 2;         // 1 takes the left tone
};

// The canonical header of a PCM WAV file: RIFF, a "fmt " chunk of 16 bytes
// and the "data" chunk's own header, 44 bytes in all.
std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, unsigned channels, std::uint32_t sampleRate,
                                    unsigned bitsPerSample = 16);

// Interleaved 16-bit values, a sine per channel starting at phase 0.
std::vector<std::int16_t> toneSamples(const Tone& tone);

// A PCM WAV file: the header, then the values little-endian. False when
// the file cannot be written.
bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples, unsigned channels,
              std::uint32_t sampleRate);

}  // namespace tone_wav

#endif
