#ifndef VORX_TESTS_LIBRARY_RUNS_H
#define VORX_TESTS_LIBRARY_RUNS_H

#include <cstdint>
#include <string>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "fixed_stream_settings.h"

// Drives the library directly, as the program does, but with any settings
// and any way of cutting the samples into calls.
namespace library_runs {

// fixedStreamSettings() with another rate, bitrate and mode.
StreamSettings settingsFor(std::uint32_t sampleRate, std::uint32_t bitrate, std::uint32_t mode);

struct Encoding {
    ResultCode initResult = 0;
    ResultCode failure = 0;   // the first failing encode or flush, else 0
    std::uint32_t samplesPerChunk = 0;
    std::uint32_t outputBufferSize = 0;
    std::uint32_t largestCall = 0;  // bytes of the largest encode or flush
    StreamHandle handle = 0;
    std::vector<std::uint8_t> bytes;
};

// Feeds the samples in calls of the pattern's counts, cycling (0 in the
// pattern: a whole chunk), then flushes and closes the stream. The handle
// stays for the tag writer.
Encoding encode(StreamSettings settings, const std::vector<std::int16_t>& samples,
           const std::vector<std::uint32_t>& pattern = {});

// The same, then the bytes written to the file and its tag completed by
// beWriteInfoTag; the result is the tag writer's.
ResultCode encodeToFile(const std::string& path, StreamSettings settings, const std::vector<std::int16_t>& samples,
                        Encoding* run = nullptr);

// A fresh directory of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const;
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// A chirp from 200 Hz rising by 2 kHz a second, left; falling from 8 kHz
// on the right. Nothing periodic, so a delay cannot hide.
std::vector<std::int16_t> chirp(double seconds, std::uint32_t sampleRate, unsigned channels, double amplitude);
// Full-scale values of random sign: the hardest input for the engine's
// bit budget and range.
std::vector<std::int16_t> signNoise(double seconds, std::uint32_t sampleRate, unsigned channels);

}  // namespace library_runs

#endif
