/*
 * Runs whole encodings through the library's C interface and makes the input for them. encode
 * opens a stream, feeds and flushes it, then closes it, gathering output and the first failure in
 * one record; encodeToFile saves those bytes and passes the handle, by then closed, to the tag
 * writer. The generators give the same samples for the same arguments, so separate encodings can
 * be compared byte for byte.
 */
#include "library_runs.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <random>
#include <system_error>

#include <unistd.h>

#include "fixed_stream_settings.h"
#include "mp3_check.h"

namespace library_runs {

// The program's record with another rate, bitrate and mode.
StreamSettings settingsFor(std::uint32_t sampleRate, std::uint32_t bitrate, std::uint32_t mode) {
    StreamSettings settings = fixedStreamSettings();
    settings.sampleRate = sampleRate;
    settings.mode = mode;
    settings.bitrate = bitrate;
    return settings;
}

Encoding encode(StreamSettings settings, const std::vector<std::int16_t>& samples,
           const std::vector<std::uint32_t>& pattern) {
    Encoding run;
    run.initResult = beInitStream(&settings, &run.samplesPerChunk, &run.outputBufferSize, &run.handle);
    if (run.initResult != kResultOk) return run;
    std::vector<std::uint8_t> output(run.outputBufferSize);
    std::size_t position = 0;
    std::size_t step = 0;
    while (position < samples.size() && run.failure == kResultOk) {
        std::uint32_t count = pattern.empty() ? 0 : pattern[step++ % pattern.size()];
        if (count == 0) count = run.samplesPerChunk;
        // The last call takes only what is left. With 2500 samples, a pattern of {1000, 0} and a
        // chunk of 2304, the calls carry 1000 and then 1500.
        if (count > samples.size() - position) count = static_cast<std::uint32_t>(samples.size() - position);
        std::uint32_t produced = 0;
        run.failure = beEncodeChunk(run.handle, count, &samples[position], output.data(), &produced);
        run.largestCall = std::max(run.largestCall, produced);
        run.bytes.insert(run.bytes.end(), output.begin(), output.begin() + produced);
        position += count;
    }
    if (run.failure == kResultOk) {
        std::uint32_t produced = 0;
        run.failure = beDeinitStream(run.handle, output.data(), &produced);
        run.largestCall = std::max(run.largestCall, produced);
        run.bytes.insert(run.bytes.end(), output.begin(), output.begin() + produced);
    }
    // Reached after a failed encode or flush too, so a stream that opened does not stay open;
    // run.failure keeps the earlier code.
    beCloseStream(run.handle);
    return run;
}

ResultCode encodeToFile(const std::string& path, StreamSettings settings, const std::vector<std::int16_t>& samples,
                        Encoding* run) {
    Encoding local = encode(settings, samples);
    // At most one of the two codes is set, because encode returns before feeding when the stream
    // does not open, so the OR yields that code. The caller's record stays untouched here.
    if (local.initResult != kResultOk || local.failure != kResultOk) return local.failure | local.initResult;
    if (!mp3_check::writeFile(path, local.bytes)) return 0xFFFFFFFF;
    const ResultCode result = beWriteInfoTag(local.handle, path.c_str());
    if (run != nullptr) *run = std::move(local);
    return result;
}

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // The process id keeps test processes running side by side apart, the counter the directories
    // within one process.
    root_ = (base / ("vorx_enc_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++))).string();
    std::filesystem::create_directories(root_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing, which in a
    // destructor would end the process.
    std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::path(const std::string& name) const { return root_ + "/" + name; }

std::vector<std::int16_t> chirp(double seconds, std::uint32_t sampleRate, unsigned channels, double amplitude) {
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Frequency is the derivative of the bracket: 200 + 2000t here, 8000 - 2000t below. The
        // falling tone thus reaches zero at 4 s and climbs again after it.
        const double rising = std::sin(2 * M_PI * (200 * t + 1000 * t * t));
        const double falling = std::sin(2 * M_PI * (8000 * t - 1000 * t * t));
        for (unsigned channel = 0; channel < channels; ++channel) {
            const double value = amplitude * 32767 * (channel == 0 ? rising : falling);
            samples[i * channels + channel] = static_cast<std::int16_t>(std::lround(value));
        }
    }
    return samples;
}

std::vector<std::int16_t> signNoise(double seconds, std::uint32_t sampleRate, unsigned channels) {
    std::mt19937 random(12345);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * sampleRate) * channels);
    for (std::int16_t& value : samples) value = (random() & 1U) != 0 ? std::int16_t{32767} : std::int16_t{-32768};
    return samples;
}

}  // namespace library_runs
