#ifndef VORX_WAV_HEADER_H
#define VORX_WAV_HEADER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "sample_format.h"

// The input's header: RIFF/WAVE (or RF64/BW64 with its ds64 sizes), walked
// chunk by chunk up to the data chunk. A format that the program converts
// is accepted with the record its decoders need; every other header is
// refused with a reason, before anything is written.

// Where the header's bytes come from. The reader never looks back, so a
// pipe serves as well as a file on disk.
struct WavByteSource {
    // Fills up to count bytes and returns how many it got; fewer at the end.
    std::function<std::size_t(std::uint8_t* bytes, std::size_t count)> read;
    // Passes over count bytes; false when the input ends before them.
    std::function<bool(std::uint64_t count)> skip;
};

enum class WavVerdict {
    accepted,
    notWav,             // no RIFF/WAVE header: a text file, an MP3, an empty file
    cutShort,           // the input ends inside the header
    formatTooShort,     // a fmt chunk too small for its own format tag
    noFormat,           // no fmt chunk before the data
    noData,             // no data chunk at all
    unsupportedFormat,  // an encoding not converted, or a sample size it does not have
    unsupportedChannels,  // none, or more than 8
    unsupportedRate,    // outside 1000 to 384000 Hz
    blockAlignMismatch,  // a block align that does not fit the format
    adpcmMismatch,      // ADPCM fields that disagree with each other
};

// What the fmt chunk says, as far as the checks and the messages need it.
struct WavFormat {
    std::uint16_t formatTag = 0;  // 1 PCM, 3 float, 0xFFFE extensible, ...
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t validBits = 0;     // extensible only
    std::uint16_t subFormatTag = 0;  // extensible only: the tag its GUID stands for, 0 if none
    std::uint32_t channelMask = 0;   // extensible only
    std::uint32_t chunkSize = 0;
    // ADPCM only, from the extension after the 16 bytes every format has
    // (0 where the chunk ends before them).
    std::uint16_t samplesPerBlock = 0;
    std::uint16_t coefficientCount = 0;
    // The pairs themselves, as far as the chunk holds them.
    std::uint16_t coefficientsHeld = 0;
    std::int16_t coefficients[kMaxAdpcmCoefficients][2] = {};
};

constexpr std::uint64_t kNoLength = UINT64_MAX;

struct WavLayout {
    WavVerdict verdict = WavVerdict::notWav;
    WavFormat format;
    // From the input's first byte to the first sample: set when the data
    // chunk was reached, whatever the verdict.
    std::uint64_t dataOffset = 0;
    // The sample bytes to read, or kNoLength: up to the end of the input.
    std::uint64_t dataLength = kNoLength;
    // The fact chunk's sample count, when one came before the data.
    bool haveFactCount = false;
    std::uint32_t factCount = 0;
    // Filled when accepted: what the decoders need, the length included.
    InputFormat input;
};

// Reads the header from the input's first byte and leaves the source at the
// first sample. inputLength is the whole input's size, or kNoLength when it
// is not known (a pipe): a data size that no file could hold, or that a
// streaming writer left unpatched, then means "to the end".
WavLayout readWavHeader(const WavByteSource& source, std::uint64_t inputLength);

// The refusal's message for the input name, as the program prints it:
// what was found, and what the program takes instead.
std::string wavRefusalMessage(const WavLayout& layout, const std::string& inputName);

#endif
