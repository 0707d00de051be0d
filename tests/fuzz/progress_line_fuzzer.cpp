// The program's progress line is formatted without printf; for any double
// it must read exactly as "Done: %0.2f%%     \r" prints it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "progress_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double percent = 0;
    std::memcpy(&percent, bytes, sizeof percent);
    char line[kProgressLineCapacity];
    const std::string formatted(line, formatProgressLine(line, percent));
    char printed[kProgressLineCapacity + 16];
    const int length = std::snprintf(printed, sizeof printed, "Done: %0.2f%%     \r", percent);
    if (length < 0 || formatted != std::string(printed, static_cast<std::size_t>(length))) {
        std::fprintf(stderr, "percent %a: \"%s\" against \"%s\"\n", percent, formatted.c_str(), printed);
        fuzz_support::fail("formatProgressLine", "differs from printf");
    }
    return 0;
}
