#include "encoding_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console_text.h"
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

// Reads up to one chunk of whole 16-bit values, never past the data chunk;
// a trailing odd byte is never counted. Sets *failed when the read stopped
// on an error, or before the length measured at the start (the file was cut
// short while the run read it).
std::size_t readChunk(EncodingRun& run, std::uint64_t dataLeft, bool* failed) {
    std::size_t wanted = run.samplesPerChunk;
    if (dataLeft != kNoLength) wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, dataLeft / 2));
    if (wanted == 0) {
        *failed = false;
        return 0;
    }
    const std::size_t count = std::fread(run.sampleBuffer, sizeof(std::int16_t), wanted, run.input);
    *failed = std::ferror(run.input) != 0 || (run.lengthMeasured && count < wanted);
    return count;
}

// The next chunk of converted samples, and the data bytes they stand for.
std::size_t readConvertedChunk(EncodingRun& run, std::uint64_t* bytesConsumed, bool* failed) {
    const std::size_t count = readConvertedSamples(*run.conversion, run.sampleBuffer, run.samplesPerChunk, failed);
    *bytesConsumed = dataBytesConsumed(*run.conversion);
    return count;
}

bool encodeAllChunks(EncodingRun& run) {
    const bool toConsole = platform::isConsole(stdout);
    ProgressLineCache progress;
    // Against an unknown length any percentage would be wrong.
    const bool showProgress = run.progressLength > kUnknownLength;
    std::uint64_t dataLeft = run.dataLength;
    std::uint64_t bytesConsumed = 0;
    for (;;) {
        bool readFailed = false;
        std::size_t samplesRead = 0;
        if (run.conversion != nullptr) {
            samplesRead = readConvertedChunk(run, &bytesConsumed, &readFailed);
        } else {
            samplesRead = readChunk(run, dataLeft, &readFailed);
            const std::uint64_t bytesRead = std::uint64_t{samplesRead} * sizeof(std::int16_t);
            bytesConsumed += bytesRead;
            if (dataLeft != kNoLength) dataLeft -= bytesRead;
        }
        if (readFailed) {
            platform::printText(stderr, "Error reading %s", run.inputName.c_str());
            return false;
        }
        if (samplesRead == 0) return true;

        std::uint32_t bytesProduced = 0;
        const ResultCode result = encoderEntryPoints.beEncodeChunk(
            run.stream, static_cast<std::uint32_t>(samplesRead), run.sampleBuffer,
            run.outputBuffer, &bytesProduced);
        if (result != kResultOk) {
            encoderEntryPoints.beCloseStream(run.stream);
            platform::printText(stderr, "beEncodeChunk() failed (%lu)", static_cast<unsigned long>(result));
            return false;
        }
        if (!writeEncodedBytes(run, bytesProduced)) return false;
        if (showProgress) printProgress(progress, bytesConsumed, run.progressLength, toConsole);
    }
}

bool flushStream(EncodingRun& run) {
    std::uint32_t bytesProduced = 0;
    const ResultCode result =
        encoderEntryPoints.beDeinitStream(run.stream, run.outputBuffer, &bytesProduced);
    if (result != kResultOk) {
        encoderEntryPoints.beCloseStream(run.stream);
        platform::printText(stderr, "beExitStream failed (%lu)", static_cast<unsigned long>(result));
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
    if (run.conversion != nullptr) destroySampleConversion(run.conversion);
    run.conversion = nullptr;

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
