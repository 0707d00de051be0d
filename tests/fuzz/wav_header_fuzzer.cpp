// The program's WAV header reader on any bytes, the input's length known or
// not (the first byte says which): it never reads past what it was given,
// leaves the input at the first sample it reports, accepts only the one
// format the fixed settings describe, and refuses everything else with one
// line that names the file.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "wav_header.h"

namespace {

bool startsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

void checkAccepted(const WavLayout& layout, std::size_t position, std::size_t size, bool measured) {
    const WavFormat& format = layout.format;
    if (format.channels != 2 || format.sampleRate != 44100 || format.bitsPerSample != 16 || format.blockAlign != 4) {
        fuzz_support::fail("readWavHeader", "accepted another format");
    }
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
    if (layout.verdict == WavVerdict::accepted) {
        checkAccepted(layout, position, length, measured);
    } else {
        checkRefused(layout);
    }
    return 0;
}
