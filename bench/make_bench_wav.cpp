// Writes a canonical 44-byte-header WAV of 44100 Hz stereo 16-bit sound for
// the benchmarks: a few drifting partials and some noise, different on each
// side, so that an encoder has real work in both channels. The same length
// always gives the same bytes.
//
//   make_bench_wav OUT.wav SECONDS [RATE CHANNELS BITS]
//   make_bench_wav --header OUT.wav BYTES
//
// With RATE CHANNELS BITS the same sound is written at that rate, as mono
// (the left side) or stereo, in 16- or 24-bit PCM: an input to convert.
// The second form writes only the canonical header of a file that is to be
// BYTES long, for inputs whose samples the caller appends (zeros, or a
// sparse extension): its data size is BYTES - 44, or 0xFFFFFFFF from 4 GiB
// of samples on, which no 32-bit field can hold.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tone_wav.h"

namespace {

constexpr std::uint32_t kSampleRate = 44100;
constexpr std::uint16_t kChannels = 2;
constexpr double kPi = 3.14159265358979323846;

class Signal {
public:
    Signal(double baseHz, double sampleRate) : baseHz_(baseHz), sampleRate_(sampleRate) {}

    double next(double seconds) {
        double value = 0.0;
        for (int partial = 1; partial <= 5; ++partial) {
            const double drift = 1.0 + 0.01 * std::sin(2.0 * kPi * 0.3 * seconds * partial);
            phase_[partial - 1] += 2.0 * kPi * baseHz_ * partial * drift / sampleRate_;
            value += std::sin(phase_[partial - 1]) / partial;
        }
        // A fixed linear congruential sequence: portable, and the same each run.
        noise_ = noise_ * 1664525u + 1013904223u;
        const double noise = static_cast<double>(noise_ >> 8) / (1u << 24) - 0.5;
        return 0.35 * value + 0.05 * noise;
    }

private:
    double baseHz_;
    double sampleRate_;
    double phase_[5] = {};
    std::uint32_t noise_ = 12345;
};

std::int16_t toSample(double value) {
    if (value > 1.0) value = 1.0;
    if (value < -1.0) value = -1.0;
    return static_cast<std::int16_t>(std::lround(value * 32767.0));
}

int writeHeaderOnly(const char* path, const char* bytesText) {
    const unsigned long long bytes = std::strtoull(bytesText, nullptr, 10);
    if (bytes < 44) {
        std::fprintf(stderr, "BYTES must be 44 or more\n");
        return 2;
    }
    const std::uint64_t dataBytes = bytes - 44;
    const std::vector<std::uint8_t> header = tone_wav::wavHeader(
        dataBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(dataBytes), kChannels, kSampleRate);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}

void appendSample(std::vector<std::uint8_t>& bytes, double value, unsigned bits) {
    if (value > 1.0) value = 1.0;
    if (value < -1.0) value = -1.0;
    const long scale = bits == 24 ? 8388607L : 32767L;
    const auto sample = static_cast<std::uint32_t>(std::lround(value * static_cast<double>(scale)));
    for (unsigned byte = 0; byte < bits / 8; ++byte) bytes.push_back(static_cast<std::uint8_t>(sample >> (8 * byte)));
}

int writeConvertible(const char* path, long seconds, const char* rateText, const char* channelsText,
                     const char* bitsText) {
    const long rate = std::strtol(rateText, nullptr, 10);
    const long channels = std::strtol(channelsText, nullptr, 10);
    const long bits = std::strtol(bitsText, nullptr, 10);
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 2 || (bits != 16 && bits != 24)) {
        std::fprintf(stderr, "RATE 1000 to 384000, CHANNELS 1 or 2, BITS 16 or 24\n");
        return 2;
    }
    const auto sampleRate = static_cast<std::uint32_t>(rate);
    const std::uint64_t frames = static_cast<std::uint64_t>(seconds) * sampleRate;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(frames * static_cast<std::uint64_t>(channels * bits / 8)));
    Signal left(220.0, sampleRate);
    Signal right(277.18, sampleRate);
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        const double t = static_cast<double>(frame) / sampleRate;
        appendSample(bytes, left.next(t), static_cast<unsigned>(bits));
        if (channels == 2) appendSample(bytes, right.next(t), static_cast<unsigned>(bits));
    }
    const tone_wav::HeaderShape shape = tone_wav::formatShape(
        sampleRate, static_cast<unsigned>(channels), static_cast<unsigned>(bits));
    const std::vector<std::uint8_t> file = tone_wav::wavFileOf(shape, bytes);
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--header") return writeHeaderOnly(argv[2], argv[3]);
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: %s OUT.wav SECONDS [RATE CHANNELS BITS] | --header OUT.wav BYTES\n", argv[0]);
        return 2;
    }
    const long seconds = std::strtol(argv[2], nullptr, 10);
    if (seconds <= 0 || seconds > 3000) {
        std::fprintf(stderr, "SECONDS must be 1 to 3000\n");
        return 2;
    }
    if (argc == 6) return writeConvertible(argv[1], seconds, argv[3], argv[4], argv[5]);
    const std::uint32_t frames = static_cast<std::uint32_t>(seconds) * kSampleRate;
    std::vector<std::int16_t> samples;
    samples.reserve(std::size_t{frames} * kChannels);
    Signal left(220.0, kSampleRate);
    Signal right(277.18, kSampleRate);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const double t = static_cast<double>(frame) / kSampleRate;
        samples.push_back(toSample(left.next(t)));
        samples.push_back(toSample(right.next(t)));
    }
    if (!tone_wav::writeWav(argv[1], samples, kChannels, kSampleRate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
