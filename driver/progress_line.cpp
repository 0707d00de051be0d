#include "progress_line.h"

#include <algorithm>
#include <charconv>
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

// The line's number read back as a count of hundredths.
std::uint64_t hundredthsOf(const char* line, std::size_t length) {
    std::uint64_t hundredths = 0;
    for (std::size_t i = sizeof kLead - 1; i < length - (sizeof kTail - 1); ++i) {
        if (line[i] != '.') hundredths = hundredths * 10 + static_cast<unsigned>(line[i] - '0');
    }
    return hundredths;
}

}  // namespace

// On a large input the text changes once in dozens of chunks, so most lines
// repeat the last. A value is taken to print the cached text only when it
// lies well inside the interval that rounds to the same hundredths; a value
// near a rounding boundary is formatted afresh, so the text stays exactly
// what to_chars (and printf) would give.
const char* cachedProgressLine(ProgressLineCache& cache, double percent, std::size_t* length) {
    if (!(percent > cache.low && percent < cache.high)) {
        cache.length = formatProgressLine(cache.line, percent);
        cache.low = cache.high = 0.0;
        if (percent >= 0.0 && percent < kLargestCachedPercent) {
            const double hundredths = static_cast<double>(hundredthsOf(cache.line, cache.length));
            cache.low = std::max(0.0, (hundredths - 0.5) / 100.0 + kBoundaryMargin);
            cache.high = (hundredths + 0.5) / 100.0 - kBoundaryMargin;
        }
    }
    *length = cache.length;
    return cache.line;
}

void printProgress(std::uint64_t bytesConsumed, std::int64_t inputLength, bool toConsole) {
    const double percent =
        static_cast<double>(bytesConsumed) * 100.0 / static_cast<double>(inputLength);
    static ProgressLineCache cache;
    std::size_t length = 0;
    const char* line = cachedProgressLine(cache, percent, &length);
    std::fwrite(line, 1, length, stdout);
    // A console is line-buffered and this line has no newline; a file or a
    // pipe is left to its buffer, so redirected runs do not pay a write per chunk.
    if (toConsole) std::fflush(stdout);
}
