/*
 * Works out what a run should yield for a given input and plan: the sample counts and checksum of
 * each encode call, the progress text and the encoded bytes. One loop splits the data into chunks
 * for both the size-only prediction and the full one, so the two agree on chunk boundaries. The
 * full one passes each chunk through a single stream that absorbs the samples and then produces
 * the output, with the flush last, so the order of those calls matters.
 */
#include "expected_encoding.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "encoded_bytes.h"

namespace {

// The canonical WAV header.
constexpr std::size_t kWavHeaderBytes = 44;

std::string checksumText(std::uint64_t checksum) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, checksum);
    return text;
}

// Calls read(offset, bytes) for each read of the program's loop, offset
// counted from the first sample byte: whole 16-bit values of the data, up
// to samplesPerChunk of them at a time; a last odd byte is never read.
// Stops where read returns false.
template <typename Read>
void forEachChunk(std::uint64_t dataLength, std::uint32_t samplesPerChunk, Read read) {
    // With 19 data bytes and 4 samples per chunk, 18 bytes count and the reads are 8, 8 and 2.
    // samplesPerChunk must not be zero, or consumed would never advance.
    const std::uint64_t sampleBytes = dataLength / 2 * 2;
    // Widened before doubling, so a large sample count cannot wrap at 32 bits.
    const std::uint64_t chunkBytes = 2 * std::uint64_t{samplesPerChunk};
    for (std::uint64_t consumed = 0; consumed < sampleBytes;) {
        const std::uint64_t bytes = std::min(chunkBytes, sampleBytes - consumed);
        if (!read(consumed, bytes)) return;
        consumed += bytes;
    }
}

std::string produced(fake_encoder::EncodedByteStream& stream, std::uint32_t planned,
                     std::uint32_t bufferSize) {
    // A plan may ask for more than the buffer holds; the excess is cut here.
    std::string bytes(std::min(planned, bufferSize), '\0');
    stream.produce(reinterpret_cast<std::uint8_t*>(bytes.data()),
                   static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

}  // namespace

// Bytes consumed leave out the header while the length includes it: 100 of 444 gives 22.52%.
std::string progressLine(std::uint64_t bytesConsumed, std::uint64_t inputLength) {
    char line[64];
    std::snprintf(line, sizeof line, "Done: %0.2f%%     \r",
                  static_cast<double>(bytesConsumed) * 100.0 / static_cast<double>(inputLength));
    return line;
}

std::uint64_t canonicalDataLength(std::uint64_t inputLength) {
    // The subtraction is unsigned, so a shorter input would wrap to a huge length.
    return inputLength <= kWavHeaderBytes ? 0 : inputLength - kWavHeaderBytes;
}

ExpectedChunks expectChunks(std::uint64_t inputLength, std::uint32_t samplesPerChunk) {
    ExpectedChunks expected;
    forEachChunk(canonicalDataLength(inputLength), samplesPerChunk, [&](std::uint64_t offset, std::uint64_t bytes) {
        expected.chunkSamples.push_back(std::to_string(bytes / 2));
        expected.progress += progressLine(offset + bytes, inputLength);
        return true;
    });
    return expected;
}

ExpectedEncoding expectEncoding(const std::string& input, const fake_encoder::FakePlan& plan) {
    return expectEncoding(input, plan, kWavHeaderBytes, static_cast<std::size_t>(canonicalDataLength(input.size())));
}

// The range from dataOffset over dataLength must lie inside input, as absorb gets a raw pointer
// into it.
ExpectedEncoding expectEncoding(const std::string& input, const fake_encoder::FakePlan& plan,
                                std::size_t dataOffset, std::size_t dataLength) {
    ExpectedEncoding expected;
    fake_encoder::EncodedByteStream stream;
    // Measured against a canonical file of the same samples, whatever the header holds.
    const std::size_t progressLength = dataLength + kWavHeaderBytes;
    std::uint32_t call = 0;
    forEachChunk(dataLength, plan.samplesPerChunk, [&](std::uint64_t offset, std::uint64_t bytes) {
        // Plan entries count calls from 1.
        ++call;
        expected.chunkSamples.push_back(static_cast<std::uint32_t>(bytes / 2));
        expected.chunkChecksums.push_back(checksumText(
            stream.absorb(input.data() + dataOffset + offset, static_cast<std::size_t>(bytes))));
        const std::string chunk = produced(stream, plan.chunkBytesFor(call), plan.outputBufferSize);
        expected.encodeFailed = plan.encodeResultFor(call) != 0;
        // A failing call keeps its sample count and checksum, since it was made, but adds no bytes
        // or progress.
        if (expected.encodeFailed) return false;
        expected.encodedBytes += chunk;
        expected.progress += progressLine(offset + bytes, progressLength);
        return true;
    });
    // A failed chunk rules out the flush; an input without samples still gets one.
    if (expected.encodeFailed) return expected;
    expected.flushed = true;
    const std::string flush = produced(stream, plan.flushBytes, plan.outputBufferSize);
    expected.flushFailed = plan.deinitResult != 0;
    if (!expected.flushFailed) expected.encodedBytes += flush;
    return expected;
}
