// The engine alone: the samples that the program would read from a WAV file,
// held in memory and fed through the library's entry points chunk by chunk,
// with nothing read or written during the measurement. Beside a run of the
// program on the same file it shows what the program itself adds.
//
//   engine_benchmark [benchmark flags] FILE.wav
//
// The library is bound exactly as the program binds it, so the same
// vorx_enc is measured (the one beside the program, or the first on
// LD_LIBRARY_PATH), with as many threads as VORX_ENC_THREADS gives it.
// Beside it, one engine encodes the whole input in one run on this thread,
// as the library did before it cut streams into segments: what its single
// thread is judged against. And the practical limit of segmented encoding:
// an engine per usable processor, each taking the next segment from a
// shared counter, from memory, with nothing gathered or handed over: what
// the library's threads are judged against.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "continuous_encoding.h"
#include "segments_from_counter.h"
#include "pipeline/worker_count.h"
#include "encoder_entry_points.h"
#include "fixed_stream_settings.h"

namespace {

constexpr long kWavHeaderBytes = 44;

std::vector<std::int16_t> samples;

bool loadSamples(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr || std::fseek(file, kWavHeaderBytes, SEEK_SET) != 0) return false;
    std::int16_t block[4096];
    std::size_t count;
    while ((count = std::fread(block, sizeof block[0], 4096, file)) > 0) {
        samples.insert(samples.end(), block, block + count);
    }
    std::fclose(file);
    return !samples.empty();
}

// Everything the program asks of the library for one file, in its order,
// but the tag writer, which works on a file.
std::uint64_t encodeAll() {
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t samplesPerChunk = 0;
    std::uint32_t outputBufferSize = 0;
    StreamHandle stream = 0;
    if (encoderEntryPoints.beInitStream(&settings, &samplesPerChunk, &outputBufferSize, &stream) !=
        kResultOk) {
        return 0;
    }
    std::vector<std::uint8_t> output(outputBufferSize == 0 ? 1 : outputBufferSize);
    std::uint64_t bytesOut = 0;
    std::uint32_t produced = 0;
    for (std::size_t first = 0; first < samples.size(); first += samplesPerChunk) {
        const std::size_t left = samples.size() - first;
        const auto count = static_cast<std::uint32_t>(left < samplesPerChunk ? left : samplesPerChunk);
        encoderEntryPoints.beEncodeChunk(stream, count, samples.data() + first, output.data(),
                                         &produced);
        bytesOut += produced;
    }
    encoderEntryPoints.beDeinitStream(stream, output.data(), &produced);
    bytesOut += produced;
    encoderEntryPoints.beCloseStream(stream);
    return bytesOut;
}

// One whole encoding per iteration; `encode` returns the bytes it made.
template <typename Encode>
void measureEncoding(benchmark::State& state, Encode encode, const char* whenNothing) {
    std::uint64_t bytesOut = 0;
    for (auto _ : state) {
        bytesOut = encode();
        benchmark::DoNotOptimize(bytesOut);
    }
    if (bytesOut == 0) state.SkipWithError(whenNothing);
    state.counters["mp3_bytes"] = static_cast<double>(bytesOut);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(samples.size() * sizeof(std::int16_t)));
}

void BM_EncodeFromMemory(benchmark::State& state) {
    measureEncoding(state, encodeAll, "the library encoded nothing");
}
BENCHMARK(BM_EncodeFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContinuousEngine(benchmark::State& state) {
    measureEncoding(
        state, [] { return std::uint64_t{continuous_encoding::encode(fixedStreamSettings(), samples).size()}; },
        "the engine encoded nothing");
}
BENCHMARK(BM_ContinuousEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SegmentsFromCounter(benchmark::State& state) {
    const unsigned engines = vorx::usableProcessors() == 0 ? 1 : vorx::usableProcessors();
    state.counters["engines"] = engines;
    measureEncoding(
        state,
        [engines] {
            return std::uint64_t{segments_from_counter::encode(fixedStreamSettings(), samples, engines).size()};
        },
        "the engines encoded nothing");
}
BENCHMARK(BM_SegmentsFromCounter)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark flags] FILE.wav\n", argv[0]);
        return 2;
    }
    if (!loadSamples(argv[1])) {
        std::fprintf(stderr, "cannot read samples from %s\n", argv[1]);
        return 1;
    }
    if (!bindEncoderLibrary()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
