// Hands the tag writers arbitrary files. Neither may crash; a file that a
// writer refuses must stay byte for byte as it was; a file it accepts keeps
// its size and changes only within its first frame, the Info frame; and
// completing a completed file again changes nothing.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "fixed_stream_settings.h"
#include "fuzz_support.h"
#include "mpeg_frame_length.h"

namespace {

// A stream that has been fed, flushed and closed, as vorx_demo leaves it
// for beWriteInfoTag. Its record stays until a tag is written with it.
struct ClosedStream {
    StreamHandle handle = 0;
    bool usable = false;
};

ClosedStream& closedStreamState() {
    static ClosedStream stream;
    return stream;
}

StreamHandle closedStream() {
    ClosedStream& stream = closedStreamState();
    if (stream.usable) return stream.handle;
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t samplesPerChunk = 0;
    std::uint32_t outputBufferSize = 0;
    if (beInitStream(&settings, &samplesPerChunk, &outputBufferSize, &stream.handle) != 0) {
        fuzz_support::fail("beInitStream", "refused the program's own settings");
    }
    std::vector<std::int16_t> silence(samplesPerChunk, 0);
    std::vector<std::uint8_t> output(outputBufferSize);
    std::uint32_t produced = 0;
    if (beEncodeChunk(stream.handle, samplesPerChunk, silence.data(), output.data(), &produced) != 0 ||
        beDeinitStream(stream.handle, output.data(), &produced) != 0 || beCloseStream(stream.handle) != 0) {
        fuzz_support::fail("beEncodeChunk", "could not make a closed stream");
    }
    stream.usable = true;
    return stream.handle;
}

bool onlyTheFirstFrameChanged(const std::string& before, const std::string& after) {
    if (before.size() != after.size() || before.size() < 4) return false;
    const std::size_t frame = mpegFrameLength(reinterpret_cast<const std::uint8_t*>(before.data()));
    if (frame == 0 || frame > before.size()) return false;
    return std::memcmp(before.data() + frame, after.data() + frame, before.size() - frame) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const bool withHandle = (bytes[0] & 1) != 0;
    const std::string file(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    fuzz_support::writeFile(file);

    const ResultCode result = withHandle ? beWriteInfoTag(closedStream(), fuzz_support::filePath())
                                         : beWriteVBRHeader(fuzz_support::filePath());
    const std::string after = fuzz_support::readFile();
    if (result != 0) {
        if (after != file) fuzz_support::fail("tag writer", "changed a file that it refused");
        return 0;
    }
    // The record went with the tag that it completed.
    if (withHandle) closedStreamState().usable = false;
    if (!onlyTheFirstFrameChanged(file, after)) {
        fuzz_support::fail("tag writer", "changed more than the Info frame");
    }
    if (beWriteVBRHeader(fuzz_support::filePath()) != 0) {
        fuzz_support::fail("beWriteVBRHeader", "refused a file that a tag writer completed");
    }
    if (fuzz_support::readFile() != after) {
        fuzz_support::fail("beWriteVBRHeader", "changed a completed file when completing it again");
    }
    return 0;
}
