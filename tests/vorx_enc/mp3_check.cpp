/*
 * Reads encoded files back in two ways that do not depend on each other. decodeFile lets libmpg123
 * decode the file and gathers its format, samples and failed calls. The other readers load the
 * whole file and walk its bytes by computed frame lengths, or pick the Info header's fields out of
 * the first frame.
 */
#include "mp3_check.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>

#include "mpeg_frame_length.h"
#include "whole_file.h"

namespace mp3_check {
namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would
    // not fit after moving 24 bits.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct LibraryInit {
    LibraryInit() { mpg123_init(); }
};

}  // namespace

Decoded decodeFile(const std::string& path, bool gapless) {
    static LibraryInit init;
    Decoded decoded;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr) return decoded;
    // Forced float output is what lets the loop below read the decoder's bytes as float values.
    const long flags = MPG123_FORCE_FLOAT | MPG123_QUIET | (gapless ? MPG123_GAPLESS : 0);
    mpg123_param(handle, MPG123_FLAGS, flags, 0);
    if (mpg123_open(handle, path.c_str()) != MPG123_OK) {
        mpg123_delete(handle);
        return decoded;
    }
    decoded.opened = true;
    int encoding = 0;
    mpg123_getformat(handle, &decoded.sampleRate, &decoded.channels, &encoding);
    decoded.length = static_cast<long long>(mpg123_length(handle));
    mpg123_frameinfo info = {};
    if (mpg123_info(handle, &info) == MPG123_OK) {
        decoded.version = info.version;
        decoded.layer = info.layer;
        decoded.mode = info.mode;
        decoded.bitrate = info.bitrate;
        decoded.vbr = info.vbr;
    }
    for (;;) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int result = mpg123_decode_frame(handle, &number, &audio, &bytes);
        if (result == MPG123_DONE) break;
        // Announces a format and brings no audio, so it counts neither as a frame nor as an error.
        if (result == MPG123_NEW_FORMAT) continue;
        if (result != MPG123_OK) {
            // The 101st failed call ends the loop, so a decoder that keeps failing cannot hold the
            // test forever.
            if (++decoded.errors > 100) break;
            continue;
        }
        ++decoded.frames;
        const auto* values = reinterpret_cast<const float*>(audio);
        decoded.samples.insert(decoded.samples.end(), values, values + bytes / sizeof(float));
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return decoded;
}

std::vector<std::size_t> frameLengths(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::size_t> lengths;
    std::size_t position = 0;
    while (position + 4 <= bytes.size()) {
        const std::size_t length = mpegFrameLength(&bytes[position]);
        // A frame cut short by the end of the data is left out, as is everything after it.
        if (length == 0 || position + length > bytes.size()) break;
        lengths.push_back(length);
        position += length;
    }
    return lengths;
}

FileFrames countFrames(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readFile(path);
    FileFrames counted;
    counted.fileBytes = bytes.size();
    // Trailing bytes that form no whole frame show up as bytes being smaller than fileBytes.
    for (const std::size_t length : frameLengths(bytes)) {
        counted.bytes += length;
        ++counted.frames;
    }
    return counted;
}

InfoHeader readInfoHeader(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readFile(path);
    InfoHeader header;
    if (bytes.size() < 4 || mpegFrameLength(bytes.data()) == 0) return header;
    const bool mono = (bytes[3] >> 6) == 3;
    // The tag follows the 4-byte header and the side information, at offset 21 for mono and 36
    // otherwise.
    const std::size_t tag = 4 + (mono ? 17 : 32);
    if (bytes.size() < tag + 8 || std::memcmp(&bytes[tag], "Info", 4) != 0) return header;
    header.present = true;
    header.flags = bigEndian32(&bytes[tag + 4]);
    std::size_t field = tag + 8;
    // Each flag bit says whether its field is there, so later offsets depend on earlier flags.
    // With all four set in a stereo file, field goes from 44 to 48, 52, 152 and 156.
    if (header.flags & 1) {
        header.frames = bigEndian32(&bytes[field]);
        field += 4;
    }
    if (header.flags & 2) {
        header.bytes = bigEndian32(&bytes[field]);
        field += 4;
    }
    if (header.flags & 4) field += 100;
    if (header.flags & 8) field += 4;
    // The encoder extension: a name, then the two 12-bit delays at 21.
    if (field + 24 <= bytes.size() && bytes[field] != 0) {
        const std::uint8_t* delays = &bytes[field + 21];
        header.hasDelays = true;
        // The two values share the middle byte: 24 04 6A in hex gives a delay of 0x240, or 576,
        // and a padding of 0x46A, or 1130.
        header.encoderDelay = (unsigned{delays[0]} << 4) | (delays[1] >> 4);
        header.padding = (unsigned{delays[1] & 0xFU} << 8) | delays[2];
    }
    return header;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    const std::string bytes = readWholeFile(path);
    return {bytes.begin(), bytes.end()};
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return writeWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace mp3_check
