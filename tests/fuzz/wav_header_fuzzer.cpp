// The program's WAV header reader and its decoders on any bytes, the
// input's length known or not (the first byte says which). The reader never
// reads past what it was given, leaves the input at the first sample it
// reports, accepts only formats its checks allow and refuses everything
// else with one line that names the file. The decoders then take the data
// whole and block by block: the same frames, as many as framesInBytes
// says, every value finite and in the 16-bit range (-32768 up to, not
// including, 32768: 24-bit PCM's top is 32767.996).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sample_decoder.h"
#include "wav_header.h"

namespace {

bool startsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

void checkFormat(const InputFormat& format) {
    if (format.channels < 1 || format.channels > 8) fuzz_support::fail("readWavHeader", "accepted a channel count");
    if (format.sampleRate < 1000 || format.sampleRate > 384000) fuzz_support::fail("readWavHeader", "accepted a rate");
    if (format.blockBytes == 0 || format.framesPerBlock == 0) fuzz_support::fail("readWavHeader", "an empty block");
}

void checkAccepted(const WavLayout& layout, std::size_t position, std::size_t size, bool measured) {
    checkFormat(layout.input);
    if (layout.dataOffset != position) fuzz_support::fail("readWavHeader", "left the input elsewhere than at the data");
    if (measured && (layout.dataLength == kNoLength || layout.dataLength > size - position)) {
        fuzz_support::fail("readWavHeader", "data runs past the end of a measured input");
    }
    if (!wavRefusalMessage(layout, "x.wav").empty()) fuzz_support::fail("wavRefusalMessage", "a message for an accepted input");
}

void checkRefused(const WavLayout& layout) {
    const std::string message = wavRefusalMessage(layout, "x.wav");
    const bool known = startsWith(message, "Not a WAV file x.wav: ") || startsWith(message, "Damaged WAV file x.wav: ") ||
                       startsWith(message, "Unsupported WAV file x.wav: ");
    if (!known || message.find('\n') != std::string::npos) fuzz_support::fail("wavRefusalMessage", "not one line naming the file");
}

void checkSamples(const std::vector<float>& samples) {
    for (const float value : samples) {
        if (!std::isfinite(value) || value < -32768.0f || value >= 32768.0f) {
            fuzz_support::fail("decodeBlocks", "a value outside the 16-bit range");
        }
    }
}

void decodeTheData(const InputFormat& format, const std::uint8_t* data, std::size_t size) {
    const std::uint64_t frames = framesInBytes(format, size);
    std::vector<float> whole(frames * format.channels + 1);
    if (decodeBlocks(format, data, size, whole.data()) != frames) fuzz_support::fail("decodeBlocks", "not framesInBytes");
    whole.resize(frames * format.channels);
    checkSamples(whole);

    std::vector<float> pieces;
    for (std::size_t offset = 0; offset < size; offset += format.blockBytes) {
        const std::size_t count = std::min<std::size_t>(format.blockBytes, size - offset);
        std::vector<float> block(framesInBytes(format, count) * format.channels + 1);
        const std::size_t got = decodeBlocks(format, data + offset, count, block.data());
        block.resize(got * format.channels);
        pieces.insert(pieces.end(), block.begin(), block.end());
    }
    if (pieces != whole) {
        fuzz_support::fail("decodeBlocks", "block by block differs from whole");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const bool measured = (bytes[0] & 1) != 0;
    const std::uint8_t* input = bytes + 1;
    const std::size_t length = size - 1;
    std::size_t position = 0;
    WavByteSource source;
    source.read = [&](std::uint8_t* into, std::size_t count) {
        const std::size_t got = std::min(count, length - position);
        if (got > 0) std::memcpy(into, input + position, got);
        position += got;
        return got;
    };
    source.skip = [&](std::uint64_t count) {
        if (count > length - position) return false;
        position += static_cast<std::size_t>(count);
        return true;
    };
    const WavLayout layout = readWavHeader(source, measured ? length : kNoLength);
    if (layout.verdict != WavVerdict::accepted) {
        checkRefused(layout);
        return 0;
    }
    checkAccepted(layout, position, length, measured);
    const std::size_t available = length - position;
    const std::size_t dataBytes = layout.dataLength == kNoLength
                                      ? available
                                      : static_cast<std::size_t>(std::min<std::uint64_t>(layout.dataLength, available));
    decodeTheData(layout.input, input + position, dataBytes);
    return 0;
}
