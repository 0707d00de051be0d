#ifndef VORX_TESTS_EXPECTED_ENCODING_H
#define VORX_TESTS_EXPECTED_ENCODING_H

#include <cstdint>
#include <string>
#include <vector>

#include "fake_plan.h"

// What a correct program does with an input, given the fake's plan: worked
// out independently of the program, from the input's bytes.
struct ExpectedEncoding {
    std::vector<std::uint32_t> chunkSamples;  // sample count of each encode call
    std::vector<std::string> chunkChecksums;  // as the fake logs them
    std::string progress;                     // every progress line, in order
    std::string encodedBytes;                 // what the output holds before its tag
    bool encodeFailed = false;                // a planned encode failure was reached
    bool flushed = false;                     // beDeinitStream was reached
    bool flushFailed = false;
};

// For a canonical input: its samples start at byte 44 and run to the end.
ExpectedEncoding expectEncoding(const std::string& input, const fake_encoder::FakePlan& plan);
// For an input whose samples are dataLength bytes from dataOffset on; the
// progress is counted against the end of the data.
ExpectedEncoding expectEncoding(const std::string& input, const fake_encoder::FakePlan& plan,
                                std::size_t dataOffset, std::size_t dataLength);

// The chunks and progress lines of an input too large to hold in memory
// (a sparse file behind a canonical header): its whole samples behind the
// header, read up to samplesPerChunk values at a time.
struct ExpectedChunks {
    std::vector<std::string> chunkSamples;  // sample count of each encode call, as logged
    std::string progress;                   // every progress line, in order
};

ExpectedChunks expectChunks(std::uint64_t inputLength, std::uint32_t samplesPerChunk);

// "Done: %0.2f%%     \r" for bytes consumed of a whole input's length.
std::string progressLine(std::uint64_t bytesConsumed, std::uint64_t inputLength);

#endif
