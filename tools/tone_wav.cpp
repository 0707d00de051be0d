#include "tone_wav.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace tone_wav {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullScale = 32767.0;

void putLittleEndian(std::vector<std::uint8_t>* bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putText(std::vector<std::uint8_t>* bytes, const char* text) {
    for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<std::uint8_t>(text[i]));
}

}  // namespace

std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, unsigned channels, std::uint32_t sampleRate,
                                    unsigned bitsPerSample) {
    const std::uint32_t blockAlign = channels * bitsPerSample / 8;
    std::vector<std::uint8_t> header;
    putText(&header, "RIFF");
    putLittleEndian(&header, 36 + dataBytes, 4);
    putText(&header, "WAVE");
    putText(&header, "fmt ");
    putLittleEndian(&header, 16, 4);
    putLittleEndian(&header, 1, 2);  // PCM
    putLittleEndian(&header, channels, 2);
    putLittleEndian(&header, sampleRate, 4);
    putLittleEndian(&header, sampleRate * blockAlign, 4);
    putLittleEndian(&header, blockAlign, 2);
    putLittleEndian(&header, bitsPerSample, 2);
    putText(&header, "data");
    putLittleEndian(&header, dataBytes, 4);
    return header;
}

std::vector<std::int16_t> toneSamples(const Tone& tone) {
    const auto frames = static_cast<std::size_t>(std::llround(tone.seconds * tone.sampleRate));
    std::vector<std::int16_t> samples;
    samples.reserve(frames * tone.channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / tone.sampleRate;
        for (unsigned channel = 0; channel < tone.channels; ++channel) {
            const double hertz = channel == 0 ? tone.leftHertz : tone.rightHertz;
            const double value = tone.amplitude * kFullScale * std::sin(2.0 * kPi * hertz * t);
            samples.push_back(static_cast<std::int16_t>(std::lround(value)));
        }
    }
    return samples;
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples, unsigned channels,
              std::uint32_t sampleRate) {
    std::vector<std::uint8_t> bytes = wavHeader(static_cast<std::uint32_t>(samples.size() * 2), channels, sampleRate);
    bytes.reserve(bytes.size() + samples.size() * 2);
    for (const std::int16_t value : samples) putLittleEndian(&bytes, static_cast<std::uint16_t>(value), 2);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace tone_wav
