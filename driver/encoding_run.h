#ifndef VORX_ENCODING_RUN_H
#define VORX_ENCODING_RUN_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "sample_conversion.h"
#include "sample_format.h"
#include "vorx_enc/vorx_enc.h"
#include "wav_header.h"

// What the progress line counts besides the data chunk, whatever the input's
// header really holds: the header of a canonical file.
constexpr std::int64_t kCanonicalHeaderBytes = 44;

// The input length of a pipe, a FIFO, a device or a file that reports none.
constexpr std::int64_t kUnknownLength = 0;

// Everything one run shares between its stages. It lives until the process
// ends; only the successful path releases what it holds.
struct EncodingRun {
    std::string inputName;
    std::string outputName;

    std::FILE* input = nullptr;
    std::FILE* output = nullptr;

    StreamHandle stream = 0;
    std::uint32_t samplesPerChunk = 0;
    std::uint32_t outputBufferSize = 0;
    std::uint8_t* outputBuffer = nullptr;
    std::int16_t* sampleBuffer = nullptr;

    // The data chunk's bytes and a canonical header's, or kUnknownLength;
    // only a known length gets a progress line. Chunks before or after the
    // data do not hold the last line below where a canonical file of the
    // same samples ends. 64-bit so that inputs of 2 GiB and more report
    // their progress right.
    std::int64_t progressLength = 0;
    // The data chunk's sample bytes, or kNoLength: up to the end of an
    // input whose length is not known.
    std::uint64_t dataLength = 0;
    // An input on disk whose length was measured at the start: ending
    // before it is a read error (another program cut the file short).
    bool lengthMeasured = false;

    // What the data chunk holds, and, for any input but 44100 Hz stereo
    // 16-bit PCM, its conversion (never freed on a failure path: its threads
    // are left to the end of the process).
    InputFormat inputFormat;
    SampleConversion* conversion = nullptr;
};

#endif
