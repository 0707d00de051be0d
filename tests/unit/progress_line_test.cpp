// The progress line is built with std::to_chars instead of printf; its text
// must stay exactly what "Done: %0.2f%%     \r" prints, for every value.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "progress_line.h"

namespace {

std::string viaPrintf(double percent) {
    char text[kProgressLineCapacity + 1];
    const int length = std::snprintf(text, sizeof text, "Done: %0.2f%%     \r", percent);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string viaFormatter(double percent) {
    char line[kProgressLineCapacity];
    return std::string(line, formatProgressLine(line, percent));
}

// Checks every value, formatted afresh and through one cache kept along the
// whole list, as a run keeps it, and names the first few that differ, in hex
// so that the exact double can be replayed.
void expectAllMatchPrintf(const std::vector<double>& values) {
    ProgressLineCache cache;
    int reported = 0;
    for (double value : values) {
        const std::string expected = viaPrintf(value);
        const std::string actual = viaFormatter(value);
        std::size_t length = 0;
        const char* line = cachedProgressLine(cache, value, &length);
        const std::string cached(line, length);
        if (expected == actual && expected == cached) continue;
        ADD_FAILURE() << std::hexfloat << value << ": printf gives \"" << expected
                      << "\", formatter gives \"" << actual << "\", cached line \"" << cached << "\"";
        if (++reported == 5) return;
    }
}

double progressOf(std::uint64_t bytesConsumed, std::int64_t inputLength) {
    // The same expression as the program's.
    return static_cast<double>(bytesConsumed) * 100.0 / static_cast<double>(inputLength);
}

TEST(ProgressLine, EveryValueOfSmallInputsMatchesPrintf) {
    std::vector<double> values;
    for (std::int64_t length = 45; length <= 2000; ++length) {
        for (std::int64_t consumed = 2; consumed <= length - 44; consumed += 2) {
            values.push_back(progressOf(static_cast<std::uint64_t>(consumed), length));
        }
    }
    expectAllMatchPrintf(values);
    // The example of 400 bytes of samples behind the header.
    EXPECT_EQ(viaFormatter(progressOf(400, 444)), "Done: 90.09%     \r");
}

TEST(ProgressLine, LargeInputsNearTheirEndMatchPrintf) {
    std::vector<double> values;
    for (std::int64_t length : {std::int64_t{10} << 20, std::int64_t{1} << 30,
                                (std::int64_t{5} << 30) + 1, std::int64_t{1} << 40}) {
        for (std::int64_t consumed = length - 44; consumed > length - 44 - 200000; consumed -= 2) {
            values.push_back(progressOf(static_cast<std::uint64_t>(consumed), length));
        }
    }
    expectAllMatchPrintf(values);
}

// Halfway cases are where rounding rules differ. Only odd eighths are exact
// ties at two decimals; every other midpoint lies a hair to one side, so the
// midpoints and their neighbours probe both directions.
TEST(ProgressLine, HalfwayCasesRoundAsPrintfDoes) {
    std::vector<double> values;
    for (int eighths = 0; eighths <= 8 * 1000; ++eighths) {
        values.push_back(eighths / 8.0);
        values.push_back((std::int64_t{1} << 40) + eighths / 8.0);
    }
    for (int hundredths = 0; hundredths <= 20000; ++hundredths) {
        const double midpoint = (hundredths + 0.5) / 100.0;
        values.push_back(midpoint);
        values.push_back(std::nextafter(midpoint, 0.0));
        values.push_back(std::nextafter(midpoint, 1e9));
    }
    expectAllMatchPrintf(values);
    EXPECT_EQ(viaFormatter(0.125), viaPrintf(0.125));
}

TEST(ProgressLine, ValuesOfEveryMagnitudeAndSignMatchPrintf) {
    std::vector<double> values;
    std::mt19937_64 bits(20240601);
    while (values.size() < 200000) {
        const std::uint64_t pattern = bits();
        double value;
        static_assert(sizeof value == sizeof pattern, "");
        std::memcpy(&value, &pattern, sizeof value);
        if (std::isfinite(value)) values.push_back(value);
    }
    expectAllMatchPrintf(values);
}

// An input whose length cannot be told (-1) or is 0 makes these.
TEST(ProgressLine, SpecialValuesMatchPrintf) {
    using limits = std::numeric_limits<double>;
    expectAllMatchPrintf({0.0, -0.0, limits::infinity(), -limits::infinity(), limits::quiet_NaN(),
                          -limits::quiet_NaN(), limits::max(), -limits::max(), limits::min(),
                          limits::denorm_min(), -limits::denorm_min(), -460800.0, 99.995,
                          99.99499999999999, 100.0});
    // The longest line of all fills the buffer exactly.
    EXPECT_EQ(viaFormatter(-limits::max()).size(), kProgressLineCapacity);
}

}  // namespace
