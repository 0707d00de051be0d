#ifndef VORX_TESTS_OUTPUT_FAULT_H
#define VORX_TESTS_OUTPUT_FAULT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "program_fixture.h"

// An output that stops taking bytes: in a chunk, in the flush (both the
// loop's) or only when the file is closed (the finish's). Whatever happens,
// every byte that fit is on disk, in order, and a failed run's file gets
// no tag.
enum class OutputMedium {
    full,         // the output is a symbolic link to /dev/full: every write to disk fails
    sizeLimited,  // no file may grow past the case's limit
    fifoReaderLeaves,  // the output is a FIFO whose reader takes the case's limit in bytes, then goes
};

// A full medium takes nothing, whatever the limit.
constexpr std::uint64_t kNoLimit = 0;

// How many progress lines the run shows before it ends.
struct ProgressLines {
    std::size_t count;
};

enum class RunEnd {
    fails,      // with "Output file write error" and status -1
    completes,  // every write fitted after all: status 0, the tag writer called
};

struct OutputFaultCase {
    const char* label;
    std::string plan;
    OutputMedium medium;
    std::uint64_t limit;  // bytes, for sizeLimited and fifoReaderLeaves
    std::vector<std::string> callsAfterInit;
    ProgressLines progressLines;
    RunEnd end;
};

class OutputFaultTest : public ProgramTest, public ::testing::WithParamInterface<OutputFaultCase> {};

// Chunks of 1 MiB, far larger than the program's stream buffer, fail in the
// very call that crosses a limit set half way into one of them.
extern const char* const kMegabyteChunks;
// Chunks that all stay in the stream's buffer until the file is closed:
// 4 x 1000 + 100 bytes.
extern const char* const kSmallChunks;

#endif
