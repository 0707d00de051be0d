#ifndef VORX_TOOLS_TONE_WAV_H
#define VORX_TOOLS_TONE_WAV_H

#include <cstdint>
#include <string>
#include <vector>

// Test signals of our own, written as canonical 44-byte-header WAV files:
// the demo's sample and the tests' inputs; and headers of the other shapes
// that writers in the wild produce, for the tests of the program's reader.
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

// False when the file cannot be written.
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A chunk as it lies in the file: its id, its size and its body, then a pad
// byte when the size is odd.
struct Chunk {
    std::string id;
    std::vector<std::uint8_t> body;
};

// A chunk of that id with size bytes of filler.
Chunk chunkOf(const std::string& id, std::size_t size);

// The RIFF size and a data size that need 64 bits go into ds64, which
// RF64 and BW64 put first; their own 32-bit fields then hold 0xFFFFFFFF.
struct Ds64 {
    std::uint64_t riffSize = 0;
    std::uint64_t dataSize = 0;
    std::uint64_t sampleCount = 0;
};

// Every part of a header that a writer may shape differently. The defaults
// give the canonical 44-byte header of 44100 Hz stereo 16-bit PCM.
struct HeaderShape {
    std::string riffId = "RIFF";  // "RF64", "BW64", or anything else
    std::string waveId = "WAVE";
    bool withDs64 = false;        // set for RF64 and BW64 by wavHeaderOf
    std::vector<Chunk> beforeFormat;
    bool withFormat = true;
    std::uint16_t formatTag = 1;  // 1 PCM, 3 float, 0xFFFE extensible
    unsigned channels = 2;
    std::uint32_t sampleRate = 44100;
    unsigned bitsPerSample = 16;
    unsigned blockAlign = 0;          // 0: channels x bytes per sample
    std::uint32_t bytesPerSecond = 0;  // 0: the rate x the block align
    std::uint32_t formatBytes = 16;   // 18 adds an empty extra size, 40 the extensible part
    std::uint16_t validBits = 16;     // extensible only
    std::uint16_t subFormatTag = 1;   // extensible only: the GUID's tag
    bool subFormatOfAnotherFamily = false;  // a GUID not built on the standard tail
    std::uint32_t channelMask = 0;    // extensible only; 0: front centre for mono, else front left and right
    // Bytes behind the extra size of a format that is not extensible (an
    // ADPCM's samples per block and table), inside formatBytes.
    std::vector<std::uint8_t> formatExtension;
    std::vector<Chunk> beforeData;
    bool withData = true;
    bool formatAfterData = false;     // the fmt chunk comes behind the samples
    // The data chunk's size field; unset: the sample bytes' count, or
    // 0xFFFFFFFF in RF64/BW64, which give it in ds64.
    bool dataSizeGiven = false;
    std::uint32_t dataSizeField = 0;
    std::vector<Chunk> afterData;
};

// The canonical shape with another format: rate, channels, sample size and tag.
HeaderShape formatShape(std::uint32_t sampleRate, unsigned channels, unsigned bitsPerSample,
                        std::uint16_t formatTag = 1);

// The bytes from the file's start to its first sample, for dataBytes
// sample bytes: what a writer of that shape puts there.
std::vector<std::uint8_t> wavHeaderOf(const HeaderShape& shape, std::uint64_t dataBytes);

// The bytes behind the samples: the data chunk's pad byte when its size is
// odd, the chunks after the data, and a late fmt chunk.
std::vector<std::uint8_t> wavTrailerOf(const HeaderShape& shape, std::uint64_t dataBytes);

// A whole file of that shape around these sample bytes.
std::vector<std::uint8_t> wavFileOf(const HeaderShape& shape, const std::vector<std::uint8_t>& sampleBytes);

// Interleaved 16-bit values as a file of the 4-bit ADPCM of format tag
// 0x0011, shaped as common writers shape it: blocks of 256 bytes a channel
// for each 11025 Hz of rate, a 20-byte fmt chunk with the samples per
// block, and a fact chunk with the true length.
std::vector<std::uint8_t> adpcm0x0011WavOf(const std::vector<std::int16_t>& samples, unsigned channels,
                                           std::uint32_t sampleRate);

}  // namespace tone_wav

#endif
