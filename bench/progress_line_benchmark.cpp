// One progress update as the program used to make it (printf), formatted
// afresh with to_chars, and as the program makes it now (the last text
// reused while the value rounds to it), each written with one fwrite to a
// stream on the null device so that only the formatting and the stream's
// own work are timed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "progress_line.h"

namespace {

// A run over 1 GiB in 4608-byte chunks: every value it prints, in turn.
constexpr std::int64_t kInputLength = std::int64_t{1} << 30;
constexpr std::uint64_t kChunkBytes = 4608;

class NullStream {
public:
    NullStream() : file_(std::fopen("/dev/null", "wb")) {}
    ~NullStream() {
        if (file_ != nullptr) std::fclose(file_);
    }
    NullStream(const NullStream&) = delete;
    NullStream& operator=(const NullStream&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

double nextPercent(std::uint64_t& consumed) {
    consumed += kChunkBytes;
    if (consumed > static_cast<std::uint64_t>(kInputLength)) consumed = kChunkBytes;
    return static_cast<double>(consumed) * 100.0 / static_cast<double>(kInputLength);
}

void BM_ProgressPrintf(benchmark::State& state) {
    NullStream out;
    std::uint64_t consumed = 0;
    for (auto _ : state) {
        std::fprintf(out.get(), "Done: %0.2f%%     \r", nextPercent(consumed));
    }
}
BENCHMARK(BM_ProgressPrintf);

void BM_ProgressToChars(benchmark::State& state) {
    NullStream out;
    std::uint64_t consumed = 0;
    for (auto _ : state) {
        char line[kProgressLineCapacity];
        std::fwrite(line, 1, formatProgressLine(line, nextPercent(consumed)), out.get());
    }
}
BENCHMARK(BM_ProgressToChars);

void BM_ProgressCached(benchmark::State& state) {
    NullStream out;
    std::uint64_t consumed = 0;
    ProgressLineCache cache;
    for (auto _ : state) {
        std::size_t length = 0;
        const char* line = cachedProgressLine(cache, nextPercent(consumed), &length);
        std::fwrite(line, 1, length, out.get());
    }
}
BENCHMARK(BM_ProgressCached);

}  // namespace

BENCHMARK_MAIN();
