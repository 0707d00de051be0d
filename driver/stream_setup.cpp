#include "stream_setup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "encoder_entry_points.h"
#include "file_streams.h"
#include "fixed_stream_settings.h"

namespace {

// The input's first 44 bytes (a canonical WAV header) are skipped unread.
constexpr std::int64_t kWavHeaderBytes = 44;

// The C library sizes a file's buffer by the disk's block (often 4 KiB), which
// makes a read call for every chunk or so; this size takes a few dozen chunks
// per call and still stays in the processor's cache, so copying a chunk out
// of it is cheap. The buffers are static because a failed run leaves its
// streams open and the end of the process flushes them after the run's own
// objects are gone.
constexpr std::size_t kStreamBufferBytes = 128 * 1024;
char inputStreamBuffer[kStreamBufferBytes];
char outputStreamBuffer[kStreamBufferBytes];

bool openFiles(EncodingRun& run) {
    run.input = std::fopen(run.inputName.c_str(), "rb");
    if (run.input == nullptr) {
        std::fprintf(stderr, "Error opening %s", run.inputName.c_str());
        return false;
    }
    // Set before any other use of the stream, as setvbuf requires. A refusal
    // only leaves the default buffer, so its result is not tested.
    std::setvbuf(run.input, inputStreamBuffer, _IOFBF, kStreamBufferBytes);
    // Opening for writing empties the file. An output name that leads back
    // to the input (a link named like the output) would destroy the input
    // and leave a "complete" run with nothing in either file.
    if (platform::namesOpenFile(run.input, run.outputName.c_str())) {
        std::fprintf(stderr, "Error creating file %s", run.outputName.c_str());
        return false;
    }
    run.output = std::fopen(run.outputName.c_str(), "wb+");
    if (run.output == nullptr) {
        std::fprintf(stderr, "Error creating file %s", run.outputName.c_str());
        return false;
    }
    std::setvbuf(run.output, outputStreamBuffer, _IOFBF, kStreamBufferBytes);
    return true;
}

bool openEncodingStream(EncodingRun& run) {
    StreamSettings settings = fixedStreamSettings();
    const ResultCode result = encoderEntryPoints.beInitStream(
        &settings, &run.samplesPerChunk, &run.outputBufferSize, &run.stream);
    if (result != kResultOk) {
        // %lu wants an unsigned long, which is 64 bits on Linux.
        std::fprintf(stderr, "Error opening encoding stream (%lu)", static_cast<unsigned long>(result));
        return false;
    }
    return true;
}

// malloc(0) may return null; a library that asks for nothing still gets a
// buffer, so that only a real shortage reads as "Out of memory".
void* allocate(std::uint64_t bytes) {
    if (bytes > SIZE_MAX) return nullptr;
    return std::malloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes));
}

bool obtainBuffers(EncodingRun& run) {
    // Both are requested before either is tested. The sample buffer's size is
    // worked out in 64 bits: doubling a 32-bit count would wrap on a 32-bit
    // build.
    run.outputBuffer = static_cast<std::uint8_t*>(allocate(run.outputBufferSize));
    run.sampleBuffer = static_cast<std::int16_t*>(
        allocate(std::uint64_t{run.samplesPerChunk} * sizeof(std::int16_t)));
    if (run.outputBuffer == nullptr || run.sampleBuffer == nullptr) {
        std::fputs("Out of memory", stdout);
        return false;
    }
    return true;
}

// No header is parsed: the data behind it is taken to be what the usage note
// says. An input shorter than the header leaves the position past its end,
// so the first read finds nothing.
void positionAtSampleData(EncodingRun& run) {
    platform::seekFile(run.input, 0, SEEK_END);
    run.inputLength = platform::tellFile(run.input);
    platform::seekFile(run.input, kWavHeaderBytes, SEEK_SET);
}

}  // namespace

bool setUpStream(EncodingRun& run) {
    if (!openFiles(run)) return false;
    if (!openEncodingStream(run)) return false;
    if (!obtainBuffers(run)) return false;
    positionAtSampleData(run);
    return true;
}
