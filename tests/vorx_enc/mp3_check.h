#ifndef VORX_TESTS_MP3_CHECK_H
#define VORX_TESTS_MP3_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Independent views of an encoded file: libmpg123's decoding, and the
// tests' own reading of its frame headers and Info header.
namespace mp3_check {

struct Decoded {
    bool opened = false;
    long sampleRate = 0;
    int channels = 0;
    int version = -1;     // mpg123_version: 0 is MPEG-1
    int layer = 0;
    int mode = -1;        // mpg123_mode: 1 is joint stereo
    int bitrate = 0;
    int vbr = -1;         // mpg123_vbr: 0 is constant
    long long length = -1;  // samples per channel, as the decoder reports before decoding
    int frames = 0;       // frames that decoded
    int errors = 0;       // decoding calls that failed
    std::vector<float> samples;  // interleaved, full scale 1.0
};

// Gapless decoding trims the encoder's delay and padding as the Info
// header gives them; without it every frame's samples come out.
Decoded decodeFile(const std::string& path, bool gapless);

struct FileFrames {
    int frames = 0;           // every whole frame, the Info frame included
    std::uint64_t bytes = 0;  // up to the end of the last whole frame
    std::uint64_t fileBytes = 0;
};
FileFrames countFrames(const std::string& path);
// The length of each whole frame from the first byte on, up to the first
// byte that does not begin one.
std::vector<std::size_t> frameLengths(const std::vector<std::uint8_t>& bytes);

struct InfoHeader {
    bool present = false;
    std::uint32_t flags = 0;
    std::uint32_t frames = 0;
    std::uint32_t bytes = 0;
    bool hasDelays = false;
    unsigned encoderDelay = 0;
    unsigned padding = 0;
};
InfoHeader readInfoHeader(const std::string& path);

std::vector<std::uint8_t> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace mp3_check

#endif
