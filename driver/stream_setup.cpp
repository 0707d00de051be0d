#include "stream_setup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console_text.h"
#include "encoder_entry_points.h"
#include "file_kind.h"
#include "file_streams.h"
#include "mapped_files.h"
#include "fixed_stream_settings.h"
#include "input_conversion.h"
#include "sample_format.h"
#include "wav_header.h"

namespace {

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
    platform::printText(stderr, "Error opening %s", name);
    return false;
}

bool outputFails(const char* name) {
    platform::printText(stderr, "Error creating file %s", name);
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
    run.input = platform::openFile(name, "rb");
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
    // and leave a "complete" run with nothing in either file; one that leads
    // to a file the process has mapped (the encoder library, a library that
    // either loaded, the program itself) would cut code out from under it.
    if (platform::namesOpenFile(run.input, name)) return outputFails(name);
    if (platform::namesMappedFile(name)) return outputFails(name);
    if (isStandardOutputOrError(name)) return outputFails(name);
    run.output = platform::openFile(name, outputMode(name));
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
        platform::printText(stderr, "Error opening encoding stream (%lu)", static_cast<unsigned long>(result));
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

// Only a file on disk that reports a length seeks and has a length to
// measure progress against; a pipe, a FIFO or a device keeps it unknown,
// and so does a file that reports none, such as one of /proc.
std::uint64_t measureInput(std::FILE* input) {
    if (platform::kindOfOpenFile(input) != platform::FileKind::regular) return kNoLength;
    if (!platform::seekFile(input, 0, SEEK_END)) return kNoLength;
    const std::int64_t length = platform::tellFile(input);
    if (!platform::seekFile(input, 0, SEEK_SET) || length <= 0) return kNoLength;
    return static_cast<std::uint64_t>(length);
}

std::size_t readBytes(std::FILE* input, std::uint8_t* bytes, std::size_t count) {
    return std::fread(bytes, 1, count, input);
}

// Chunks the program does not need are sought past in a file on disk, and
// read and dropped in anything else.
bool dropBytes(std::FILE* input, std::uint64_t count) {
    std::uint8_t scrap[4096];
    while (count > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scrap));
        if (readBytes(input, scrap, piece) != piece) return false;
        count -= piece;
    }
    return true;
}

WavByteSource sourceOf(std::FILE* input, bool seekable) {
    WavByteSource source;
    source.read = [input](std::uint8_t* bytes, std::size_t count) { return readBytes(input, bytes, count); };
    source.skip = [input, seekable](std::uint64_t count) {
        return seekable ? platform::seekFile(input, static_cast<std::int64_t>(count), SEEK_CUR)
                        : dropBytes(input, count);
    };
    return source;
}

// Before the output is created: a refused input leaves an earlier output
// as it was. On success the input stands at its first sample.
bool readInputHeader(EncodingRun& run) {
    const std::uint64_t inputLength = measureInput(run.input);
    const WavLayout layout = readWavHeader(sourceOf(run.input, inputLength != kNoLength), inputLength);
    if (std::ferror(run.input) != 0) {
        platform::printText(stderr, "Error reading %s", run.inputName.c_str());
        return false;
    }
    if (layout.verdict != WavVerdict::accepted) {
        platform::printText(stderr, "%s", wavRefusalMessage(layout, run.inputName).c_str());
        return false;
    }
    run.inputFormat = layout.input;
    run.dataLength = layout.dataLength;
    run.lengthMeasured = inputLength != kNoLength;
    // As for a canonical file of the same samples, whatever chunks lie
    // before the data: the header's bytes are never read as samples.
    run.progressLength =
        run.lengthMeasured ? static_cast<std::int64_t>(layout.dataLength + kCanonicalHeaderBytes) : kUnknownLength;
    return true;
}

}  // namespace

bool setUpStream(EncodingRun& run) {
    if (!openInput(run)) return false;
    if (!readInputHeader(run)) return false;
    if (!isTakenAsItIs(run.inputFormat) && !setUpConversion(run)) return false;
    if (!createOutput(run)) return false;
    if (!openEncodingStream(run)) return false;
    return obtainBuffers(run);
}
