#include "progress_line.h"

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

void printProgress(std::uint64_t bytesConsumed, std::int64_t inputLength, bool toConsole) {
    const double percent =
        static_cast<double>(bytesConsumed) * 100.0 / static_cast<double>(inputLength);
    char line[kProgressLineCapacity];
    std::fwrite(line, 1, formatProgressLine(line, percent), stdout);
    // A console is line-buffered and this line has no newline; a file or a
    // pipe is left to its buffer, so redirected runs do not pay a write per chunk.
    if (toConsole) std::fflush(stdout);
}
