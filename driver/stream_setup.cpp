#include "stream_setup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "encoder_entry_points.h"
#include "file_kind.h"
#include "file_streams.h"
#include "fixed_stream_settings.h"

namespace {

// The input's first 44 bytes (a canonical WAV header) are skipped: sought
// past in a file on disk, read and dropped in anything else.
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

bool inputFails(const char* name) {
    std::fprintf(stderr, "Error opening %s", name);
    return false;
}

bool outputFails(const char* name) {
    std::fprintf(stderr, "Error creating file %s", name);
    return false;
}

// Console text written into the file being read or written would end up
// among the samples or the encoded bytes.
bool isStandardOutputOrError(const char* name) {
    return platform::namesOpenFile(stdout, name) || platform::namesOpenFile(stderr, name);
}

bool openInput(EncodingRun& run) {
    const char* name = run.inputName.c_str();
    if (isStandardOutputOrError(name)) return inputFails(name);
    run.input = std::fopen(name, "rb");
    if (run.input == nullptr) return inputFails(name);
    // Set before any other use of the stream, as setvbuf requires. A refusal
    // only leaves the default buffer, so its result is not tested.
    std::setvbuf(run.input, inputStreamBuffer, _IOFBF, kStreamBufferBytes);
    // A directory opens for reading on POSIX and fails only at the first
    // read, by which time the output would be emptied.
    if (platform::kindOfOpenFile(run.input) == platform::FileKind::directory) return inputFails(name);
    return true;
}

// A FIFO opened for reading too would be its own reader: with no other one
// its bytes would vanish at the close of a "complete" run, and a reader
// that leaves early would leave the program waiting on a full pipe for
// ever. Opened for writing only, it waits for a reader as any writer of a
// FIFO does, and a reader that leaves makes the next write fail.
const char* outputMode(const char* name) {
    return platform::kindOfName(name) == platform::FileKind::pipe ? "wb" : "wb+";
}

bool createOutput(EncodingRun& run) {
    const char* name = run.outputName.c_str();
    // Opening for writing empties the file. An output name that leads back
    // to the input (a link named like the output) would destroy the input
    // and leave a "complete" run with nothing in either file.
    if (platform::namesOpenFile(run.input, name)) return outputFails(name);
    if (isStandardOutputOrError(name)) return outputFails(name);
    run.output = std::fopen(name, outputMode(name));
    if (run.output == nullptr) return outputFails(name);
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

// A stream that cannot seek has its header read and dropped. An input
// shorter than the header is at its end afterwards either way, so the first
// read finds nothing.
bool skipHeaderByReading(std::FILE* input) {
    char header[kWavHeaderBytes];
    return std::fread(header, 1, sizeof header, input) == sizeof header;
}

// No header is parsed: the data behind it is taken to be what the usage note
// says. Only a file on disk has a length to show progress against and
// seeks; a pipe, a FIFO or a device keeps the length unknown (0), and so
// does a file that reports none, such as one of /proc.
void positionAtSampleData(EncodingRun& run) {
    run.inputLength = kUnknownLength;
    if (platform::kindOfOpenFile(run.input) == platform::FileKind::regular &&
        platform::seekFile(run.input, 0, SEEK_END)) {
        run.inputLength = std::max(platform::tellFile(run.input), kUnknownLength);
        platform::seekFile(run.input, kWavHeaderBytes, SEEK_SET);
        return;
    }
    skipHeaderByReading(run.input);
}

}  // namespace

bool setUpStream(EncodingRun& run) {
    if (!openInput(run)) return false;
    if (!createOutput(run)) return false;
    if (!openEncodingStream(run)) return false;
    if (!obtainBuffers(run)) return false;
    positionAtSampleData(run);
    return true;
}
