// Writes the tag writer target's seed corpus: streams exactly as the
// library hands them out (reserved Info frame, untagged), the same after a
// tag writer, and broken variants of them. The first byte of each seed
// picks the writer: 0 beWriteVBRHeader, 1 beWriteInfoTag with the target's
// own closed stream (one chunk of silence at the program's settings).
//
//   make_tag_writer_seeds <directory>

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

// Runs a whole stream: init, chunks, flush, close. Settings that the library refuses give an empty
// string.
std::string encode(StreamSettings settings, const std::vector<std::int16_t>& samples) {
    std::uint32_t chunk = 0;
    std::uint32_t bufferSize = 0;
    StreamHandle handle = 0;
    if (beInitStream(&settings, &chunk, &bufferSize, &handle) != 0) return "";
    std::vector<std::uint8_t> output(bufferSize);
    std::string bytes;
    std::uint32_t produced = 0;
    // Steps by the library's chunk size, and the last chunk takes what is left. If the chunk is
    // 2304 values, 17640 samples make seven full chunks and one of 1512.
    for (std::size_t at = 0; at < samples.size(); at += chunk) {
        const std::size_t count = std::min<std::size_t>(chunk, samples.size() - at);
        beEncodeChunk(handle, static_cast<std::uint32_t>(count), samples.data() + at, output.data(), &produced);
        bytes.append(reinterpret_cast<const char*>(output.data()), produced);
    }
    // The flush hands out the last bytes, so it has to come before the close and be appended like
    // a chunk.
    beDeinitStream(handle, output.data(), &produced);
    bytes.append(reinterpret_cast<const char*>(output.data()), produced);
    beCloseStream(handle);
    return bytes;
}

std::vector<std::int16_t> tone(std::size_t values) {
    std::vector<std::int16_t> samples(values);
    for (std::size_t i = 0; i < values; ++i) {
        samples[i] = static_cast<std::int16_t>(12000 * std::sin(static_cast<double>(i) * 0.03));
    }
    return samples;
}

// The writer is stored as the byte value 0 or 1, not as a digit; the target reads its lowest bit
// and takes everything after it as the file.
void writeSeed(const std::string& directory, const std::string& name, char writer, const std::string& file) {
    std::ofstream seed(directory + "/" + name, std::ios::binary);
    seed.put(writer);
    seed.write(file.data(), static_cast<std::streamsize>(file.size()));
}

// Goes through the scratch file because the tag writer works on a path, not on memory.
std::string tagged(const std::string& file) {
    fuzz_support::writeFile(file);
    beWriteVBRHeader(fuzz_support::filePath());
    return fuzz_support::readFile();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_tag_writer_seeds <directory>\n", stderr);
        return 2;
    }
    const std::string directory = argv[1];
    const StreamSettings program = fixedStreamSettings();
    const std::string silence = encode(program, std::vector<std::int16_t>(2304, 0));
    // 2 * 44100 / 5 is 17640 values.
    const std::string take = encode(program, tone(2 * 44100 / 5));
    StreamSettings mono = program;
    mono.sampleRate = 48000;
    mono.bitrate = 64;
    mono.mode = 3;
    // One channel at 48000 needs no doubling: 48000 / 5 is 9600 values.
    const std::string monoTake = encode(mono, tone(48000 / 5));

    writeSeed(directory, "own_stream_info_tag", 1, silence);
    writeSeed(directory, "own_stream_vbr_header", 0, silence);
    writeSeed(directory, "take_untagged", 0, take);
    writeSeed(directory, "take_tagged", 0, tagged(take));
    // Keeps the first half and seven bytes more: a take of 1000 bytes would be cut to 507.
    writeSeed(directory, "take_cut_in_a_frame", 0, take.substr(0, take.size() / 2 + 7));
    writeSeed(directory, "take_and_trailing_bytes", 0, take + "TAG trailing bytes of another tool");
    // Writer 1 brings the record of the target's silent stream, which is then paired with the file
    // of a longer tone.
    writeSeed(directory, "take_other_streams_record", 1, take);
    writeSeed(directory, "mono_48k_untagged", 0, monoTake);
    writeSeed(directory, "empty", 0, "");
    // The zeros come from a counted string, since a plain literal would end at its first NUL; the
    // file is 204 bytes long.
    writeSeed(directory, "not_mpeg", 0, "ID3\x04" + std::string(200, '\0'));
    return 0;
}
