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

std::string produced(fake_encoder::EncodedByteStream& stream, std::uint32_t planned,
                     std::uint32_t bufferSize) {
    std::string bytes(std::min(planned, bufferSize), '\0');
    stream.produce(reinterpret_cast<std::uint8_t*>(bytes.data()),
                   static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

}  // namespace

std::string progressLine(std::uint64_t bytesConsumed, std::uint64_t inputLength) {
    char line[64];
    std::snprintf(line, sizeof line, "Done: %0.2f%%     \r",
                  static_cast<double>(bytesConsumed) * 100.0 / static_cast<double>(inputLength));
    return line;
}

ExpectedChunks expectChunks(std::uint64_t inputLength, std::uint32_t samplesPerChunk) {
    ExpectedChunks expected;
    const std::uint64_t sampleBytes = inputLength <= kWavHeaderBytes ? 0 : (inputLength - kWavHeaderBytes) / 2 * 2;
    for (std::uint64_t consumed = 0; consumed < sampleBytes;) {
        const std::uint64_t chunk = std::min<std::uint64_t>(2 * std::uint64_t{samplesPerChunk}, sampleBytes - consumed);
        expected.chunkSamples.push_back(std::to_string(chunk / 2));
        consumed += chunk;
        expected.progress += progressLine(consumed, inputLength);
    }
    return expected;
}

ExpectedEncoding expectEncoding(const std::string& input, const fake_encoder::FakePlan& plan) {
    const std::size_t dataLength = input.size() > kWavHeaderBytes ? input.size() - kWavHeaderBytes : 0;
    return expectEncoding(input, plan, kWavHeaderBytes, dataLength);
}

ExpectedEncoding expectEncoding(const std::string& input, const fake_encoder::FakePlan& plan,
                                std::size_t dataOffset, std::size_t dataLength) {
    ExpectedEncoding expected;
    fake_encoder::EncodedByteStream stream;
    // Whole 16-bit values of the data; a last odd byte is never read.
    const std::size_t sampleBytes = dataLength / 2 * 2;
    const std::size_t chunkBytes = std::size_t{plan.samplesPerChunk} * 2;
    const std::size_t dataEnd = dataOffset + dataLength;
    std::size_t consumed = 0;
    for (std::uint32_t call = 1; consumed < sampleBytes; ++call) {
        const std::size_t bytes = std::min(chunkBytes, sampleBytes - consumed);
        expected.chunkSamples.push_back(static_cast<std::uint32_t>(bytes / 2));
        expected.chunkChecksums.push_back(checksumText(stream.absorb(input.data() + dataOffset + consumed, bytes)));
        const std::string chunk = produced(stream, plan.chunkBytesFor(call), plan.outputBufferSize);
        if (plan.encodeResultFor(call) != 0) {
            expected.encodeFailed = true;
            return expected;
        }
        expected.encodedBytes += chunk;
        consumed += bytes;
        expected.progress += progressLine(consumed, dataEnd);
    }
    expected.flushed = true;
    const std::string flush = produced(stream, plan.flushBytes, plan.outputBufferSize);
    expected.flushFailed = plan.deinitResult != 0;
    if (!expected.flushFailed) expected.encodedBytes += flush;
    return expected;
}
