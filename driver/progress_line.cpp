#include "progress_line.h"

#include <cstdio>

void printProgress(std::uint64_t bytesConsumed, std::int64_t inputLength, bool toConsole) {
    const double percent =
        static_cast<double>(bytesConsumed) * 100.0 / static_cast<double>(inputLength);
    std::printf("Done: %0.2f%%     \r", percent);
    // A console is line-buffered and this line has no newline; a file or a
    // pipe is left to its buffer, so redirected runs do not pay a write per chunk.
    if (toConsole) std::fflush(stdout);
}
