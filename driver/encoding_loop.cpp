#include "encoding_loop.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "encoder_entry_points.h"
#include "file_streams.h"
#include "progress_line.h"

namespace {

bool writeEncodedBytes(EncodingRun& run, std::uint32_t bytesProduced) {
    if (bytesProduced == 0) return true;
    if (std::fwrite(run.outputBuffer, 1, bytesProduced, run.output) != bytesProduced) {
        std::fputs("Output file write error", stderr);
        return false;
    }
    return true;
}

// Reads up to one chunk of whole 16-bit values; a trailing odd byte is never
// counted. Sets *failed when the read stopped on an error, not at the end.
std::size_t readChunk(EncodingRun& run, bool* failed) {
    const std::size_t count =
        std::fread(run.sampleBuffer, sizeof(std::int16_t), run.samplesPerChunk, run.input);
    *failed = std::ferror(run.input) != 0;
    return count;
}

bool encodeAllChunks(EncodingRun& run) {
    const bool toConsole = platform::isConsole(stdout);
    ProgressLineCache progress;
    // Against an unknown length any percentage would be wrong.
    const bool showProgress = run.inputLength > kUnknownLength;
    std::uint64_t bytesConsumed = 0;
    for (;;) {
        bool readFailed = false;
        const std::size_t samplesRead = readChunk(run, &readFailed);
        if (readFailed) {
            std::fprintf(stderr, "Error reading %s", run.inputName.c_str());
            return false;
        }
        if (samplesRead == 0) return true;

        std::uint32_t bytesProduced = 0;
        const ResultCode result = encoderEntryPoints.beEncodeChunk(
            run.stream, static_cast<std::uint32_t>(samplesRead), run.sampleBuffer,
            run.outputBuffer, &bytesProduced);
        if (result != kResultOk) {
            encoderEntryPoints.beCloseStream(run.stream);
            std::fprintf(stderr, "beEncodeChunk() failed (%lu)", static_cast<unsigned long>(result));
            return false;
        }
        if (!writeEncodedBytes(run, bytesProduced)) return false;

        bytesConsumed += std::uint64_t{samplesRead} * sizeof(std::int16_t);
        if (showProgress) printProgress(progress, bytesConsumed, run.inputLength, toConsole);
    }
}

bool flushStream(EncodingRun& run) {
    std::uint32_t bytesProduced = 0;
    const ResultCode result =
        encoderEntryPoints.beDeinitStream(run.stream, run.outputBuffer, &bytesProduced);
    if (result != kResultOk) {
        encoderEntryPoints.beCloseStream(run.stream);
        std::fprintf(stderr, "beExitStream failed (%lu)", static_cast<unsigned long>(result));
        return false;
    }
    return writeEncodedBytes(run, bytesProduced);
}

// The order matters: the tag writer works on the file by name, so every
// buffered byte must be on disk and the file closed before it runs.
bool finish(EncodingRun& run) {
    encoderEntryPoints.beCloseStream(run.stream);

    std::free(run.sampleBuffer);
    run.sampleBuffer = nullptr;
    std::free(run.outputBuffer);
    run.outputBuffer = nullptr;

    std::fclose(run.input);
    run.input = nullptr;
    // Closing writes what the stream still buffers; a full medium shows here.
    const bool outputComplete = std::fclose(run.output) == 0;
    run.output = nullptr;
    if (!outputComplete) {
        std::fputs("Output file write error", stderr);
        return false;
    }

    if (encoderEntryPoints.beWriteInfoTag != nullptr) {
        encoderEntryPoints.beWriteInfoTag(run.stream, run.outputName.c_str());
    } else {
        encoderEntryPoints.beWriteVBRHeader(run.outputName.c_str());
    }
    return true;
}

}  // namespace

bool encodeAndFinish(EncodingRun& run) {
    if (!encodeAllChunks(run)) return false;
    if (!flushStream(run)) return false;
    return finish(run);
}
