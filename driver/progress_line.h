#ifndef VORX_PROGRESS_LINE_H
#define VORX_PROGRESS_LINE_H

#include <cstddef>
#include <cstdint>
#include <limits>

// The longest progress line there can be: "Done: ", a double in fixed
// notation with two decimals (sign, up to 309 integer digits, point, two
// digits) and "%     \r". Any double fits, so formatting never fails.
constexpr std::size_t kProgressLineCapacity =
    6 + 1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + 2 + 7;

// Writes the text that "Done: %0.2f%%     \r" gives for percent into line
// (no NUL) and returns its length.
std::size_t formatProgressLine(char (&line)[kProgressLineCapacity], double percent);

// The last line made and the open interval of values that are sure to give
// the same text. It starts empty, so the first value is formatted. A run
// keeps one for its whole loop.
struct ProgressLineCache {
    char line[kProgressLineCapacity];
    std::size_t length = 0;
    double low = 0.0;
    double high = 0.0;
};

// The same text as formatProgressLine, reusing the cached line while the
// value stays inside its interval. Returns the line; *length is its length.
const char* cachedProgressLine(ProgressLineCache& cache, double percent, std::size_t* length);

// Rewrites the progress line: "Done: xx.xx%" and a carriage return. The
// length counts the header, so the last value stays below 100.
void printProgress(ProgressLineCache& cache, std::uint64_t bytesConsumed, std::int64_t inputLength,
                   bool toConsole);

#endif
