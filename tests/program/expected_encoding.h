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

ExpectedEncoding expectEncoding(const std::string& input, const fake_encoder::FakePlan& plan);

// The chunks and progress lines of an input too large to hold in memory
// (a sparse file): its whole samples behind the header, read up to
// samplesPerChunk values at a time.
struct ExpectedChunks {
    std::vector<std::string> chunkSamples;  // sample count of each encode call, as logged
    std::string progress;                   // every progress line, in order
};

ExpectedChunks expectChunks(std::uint64_t inputLength, std::uint32_t samplesPerChunk);

// "Done: %0.2f%%     \r" for bytes consumed of a whole input's length.
std::string progressLine(std::uint64_t bytesConsumed, std::uint64_t inputLength);

#endif
