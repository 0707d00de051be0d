#ifndef VORX_PROGRESS_LINE_H
#define VORX_PROGRESS_LINE_H

#include <cstdint>

// Rewrites the progress line: "Done: xx.xx%" and a carriage return. The
// length counts the skipped header, so the last value stays below 100.
void printProgress(std::uint64_t bytesConsumed, std::int64_t inputLength, bool toConsole);

#endif
