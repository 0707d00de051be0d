// Writes the entry point target's seed corpus: whole sessions as the target
// reads them, so that a short run starts from complete streams (the
// program's own order of calls, two streams at once, every misuse) rather
// than from nothing. FuzzedDataProvider takes its numbers from the end of
// the input and its byte runs from the front; a Seed keeps the two apart.
//
//   make_entry_points_seeds <directory>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "fixed_stream_settings.h"
#include "fuzz_support.h"

namespace {

// The target's operations and choices, in its own numbering.
enum Op : std::uint64_t { kInit, kEncode, kDeinit, kClose, kInfoTag, kVbrHeader, kVersion, kUnknown };
constexpr std::uint64_t kFirstStream = 0;
constexpr std::uint64_t kSecondStream = 1;

class Seed {
public:
    // A number in [0, range], as ConsumeIntegralInRange reads it.
    Seed& number(std::uint64_t value, std::uint64_t range) {
        std::size_t bytes = 0;
        while (bytes < 8 && (range >> (8 * bytes)) > 0) ++bytes;
        for (std::size_t i = bytes; i-- > 0;) back_.push_back(static_cast<char>(value >> (8 * i)));
        return *this;
    }
    Seed& op(Op which) { return number(which, 7); }
    Seed& often() { return number(1, 15); }   // rarely() answers false
    Seed& stream(std::uint64_t index, std::size_t open) { return number(index, open); }
    Seed& bytes(const std::string& run) {
        front_ += run;
        return *this;
    }
    Seed& unknownHandle() { return number(7, 0xffffffffu); }

    void write(const std::string& path) const {
        std::ofstream file(path, std::ios::binary);
        file << front_ << std::string(back_.rbegin(), back_.rend());
    }

private:
    std::string front_;
    std::string back_;
};

std::uint32_t programChunk() {
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t chunk = 0;
    std::uint32_t bufferSize = 0;
    StreamHandle handle = 0;
    beInitStream(&settings, &chunk, &bufferSize, &handle);
    beCloseStream(handle);
    return chunk;
}

std::string toneBytes(std::uint32_t values, double step) {
    std::string bytes;
    for (std::uint32_t i = 0; i < values; ++i) {
        const auto value = static_cast<std::int16_t>(20000 * std::sin(step * i));
        bytes += static_cast<char>(value & 0xff);
        bytes += static_cast<char>((value >> 8) & 0xff);
    }
    return bytes;
}

// kEncode on an open stream with a full chunk (choice 5) and valid pointers.
void fullChunk(Seed& seed, std::uint64_t stream, std::size_t open, std::uint32_t chunk, double step) {
    seed.op(kEncode).stream(stream, open).number(5, 9).bytes(toneBytes(chunk, step)).often().often();
}

void partChunk(Seed& seed, std::uint32_t count, std::uint32_t chunk) {
    seed.op(kEncode).stream(kFirstStream, 1).number(7, 9).number(count - 1, chunk - 1);
    seed.bytes(toneBytes(count, 0.05)).often().often();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_entry_points_seeds <directory>\n", stderr);
        return 2;
    }
    const std::string directory = std::string(argv[1]) + "/";
    const std::uint32_t chunk = programChunk();

    // The program's run: init, chunks, flush, close, then the tag writer.
    for (const Op tagWriter : {kInfoTag, kVbrHeader}) {
        Seed seed;
        seed.op(kVersion).op(kInit).number(0, 3).often();
        for (int i = 0; i < 3; ++i) fullChunk(seed, kFirstStream, 1, chunk, 0.03 + 0.01 * i);
        seed.op(kDeinit).stream(kFirstStream, 1).often();
        seed.op(kClose).stream(kFirstStream, 1);
        seed.op(tagWriter).stream(kFirstStream, 1).often();
        seed.write(directory + (tagWriter == kInfoTag ? "program_run_info_tag" : "program_run_vbr_header"));
    }

    // Chunks of every length, the last one short.
    {
        Seed seed;
        seed.op(kInit).number(0, 3).often();
        for (const std::uint32_t count : {1u, 2u, 575u, chunk - 1, chunk, 1153u}) partChunk(seed, count, chunk);
        seed.op(kDeinit).stream(kFirstStream, 1).often();
        seed.write(directory + "chunk_lengths");
    }

    // Every misuse of one stream, in the order a careless caller makes them.
    {
        Seed seed;
        seed.op(kInit).number(0, 3).number(0, 15);  // a null record
        seed.op(kInit).number(0, 3).often();
        seed.op(kInfoTag).stream(kFirstStream, 1).often();          // before the flush
        seed.op(kEncode).stream(kFirstStream, 1).number(0, 9).bytes(std::string(2, '\0')).often().often();
        seed.op(kEncode).stream(kFirstStream, 1).number(1, 9).bytes(std::string(2, '\0')).often().often();
        fullChunk(seed, kFirstStream, 1, chunk, 0.02);
        seed.op(kDeinit).stream(kFirstStream, 1).often();
        seed.op(kDeinit).stream(kFirstStream, 1).often();            // twice
        fullChunk(seed, kFirstStream, 1, chunk, 0.02);               // after the flush
        seed.op(kClose).stream(kFirstStream, 1);
        seed.op(kClose).stream(kFirstStream, 1);                     // twice
        seed.op(kEncode).stream(1, 1).unknownHandle();
        seed.op(kUnknown).unknownHandle();
        seed.write(directory + "misuse");
    }

    // Two streams at once, another format on the second.
    {
        Seed seed;
        seed.op(kInit).number(0, 3).often();
        seed.op(kInit).number(1, 3).number(2, 4).number(1, 7).number(3, 4).often();  // 48 kHz, 64 kbit/s, mono
        fullChunk(seed, kFirstStream, 2, chunk, 0.04);
        seed.op(kEncode).stream(kSecondStream, 2).number(7, 9).number(1151, 1151);
        seed.bytes(toneBytes(1152, 0.07)).often().often();
        seed.op(kDeinit).stream(kSecondStream, 2).often();
        seed.op(kClose).stream(kFirstStream, 2);                     // closed unflushed
        seed.op(kClose).stream(kSecondStream, 2);
        seed.op(kInfoTag).stream(kSecondStream, 2).often();
        seed.write(directory + "two_streams");
    }

    // A stream that is flushed without a single sample.
    {
        Seed seed;
        seed.op(kInit).number(0, 3).often();
        seed.op(kDeinit).stream(kFirstStream, 1).often();
        seed.op(kClose).stream(kFirstStream, 1);
        seed.op(kInfoTag).stream(kFirstStream, 1).often();
        seed.write(directory + "empty_stream");
    }
    return 0;
}
