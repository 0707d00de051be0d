#include "progress_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kLead[] = "Done: ";
constexpr char kTail[] = "%     \r";

void append(char*& cursor, const char* text, std::size_t length) {
    std::memcpy(cursor, text, length);
    cursor += length;
}

}  // namespace

// printf parses its format and goes through multi-precision arithmetic for
// every %f, once per chunk; to_chars with the fixed format and a precision
// is exact as well and rounds the same way (to nearest, ties to even), so the
// text is the same at a fraction of the cost. A unit test holds the two equal.
std::size_t formatProgressLine(char (&line)[kProgressLineCapacity], double percent) {
    char* cursor = line;
    append(cursor, kLead, sizeof kLead - 1);
    char* const numberEnd = line + kProgressLineCapacity - (sizeof kTail - 1);
    cursor = std::to_chars(cursor, numberEnd, percent, std::chars_format::fixed, 2).ptr;
    append(cursor, kTail, sizeof kTail - 1);
    return static_cast<std::size_t>(cursor - line);
}

namespace {

// Only where every double is far finer than this margin, and the text can
// have no minus sign, is an interval kept.
constexpr double kLargestCachedPercent = 1e6;
constexpr double kBoundaryMargin = 1e-6;

}  // namespace

// On a large input the text changes once in dozens of chunks, so most lines
// repeat the last. The cached text stands for the values that round to its
// hundredths, less a margin at each end: no value near a rounding boundary
// (where ties and the binary value decide) is ever taken from the cache, so
// the text stays exactly what to_chars (and printf) would give.
const char* cachedProgressLine(ProgressLineCache& cache, double percent, std::size_t* length) {
    if (!(percent > cache.low && percent < cache.high)) {
        cache.length = formatProgressLine(cache.line, percent);
        const double hundredths = std::round(percent * 100.0);
        cache.low = std::max(0.0, (hundredths - 0.5) / 100.0 + kBoundaryMargin);
        cache.high = (hundredths + 0.5) / 100.0 - kBoundaryMargin;
        // A value near a boundary (it may have rounded either way) keeps no
        // interval, nor does one too large for the margin.
        if (!(percent > cache.low && percent < cache.high && percent < kLargestCachedPercent)) {
            cache.low = cache.high = 0.0;
        }
    }
    *length = cache.length;
    return cache.line;
}

void printProgress(ProgressLineCache& cache, std::uint64_t bytesConsumed, std::int64_t inputLength,
                   bool toConsole) {
    const double percent =
        static_cast<double>(bytesConsumed) * 100.0 / static_cast<double>(inputLength);
    std::size_t length = 0;
    const char* line = cachedProgressLine(cache, percent, &length);
    std::fwrite(line, 1, length, stdout);
    // A console is line-buffered and this line has no newline; a file or a
    // pipe is left to its buffer, so redirected runs do not pay a write per chunk.
    if (toConsole) std::fflush(stdout);
}
