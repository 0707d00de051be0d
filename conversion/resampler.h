#ifndef VORX_RESAMPLER_H
#define VORX_RESAMPLER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <soxr.h>

// libsoxr at its high quality, on the calling thread only (its own
// threading off), float in and out: one per conversion worker.
struct Resampler {
    soxr_t soxr = nullptr;
    unsigned channels = 0;
};

// The settings that libsoxr reads from the environment as it sets a
// resampler up, over what the program asks for: its SIMD path, its
// coefficients' interpolation, its transform and buffer sizes, threads of
// its own, a trace on standard error. Each would make the MP3 depend on
// more than the file, so the program drops them before its first thread.
inline constexpr const char* kLibsoxrEnvironmentSettings[] = {
    "SOXR_USE_SIMD",     "SOXR_USE_SIMD32",   "SOXR_USE_SIMD64",    "SOXR_COEF_INTERP",
    "SOXR_MIN_DFT_SIZE", "SOXR_LARGE_DFT_SIZE", "SOXR_COEFS_SIZE",  "SOXR_NUM_THREADS",
    "SOXR_STRICT_BUF",   "SOXR_NOSMALLINTOPT", "SOXR_TRACE"};

// Sets one up for inputRate to 44100 Hz; on failure *error has libsoxr's
// reason and the resampler stays empty.
bool createResampler(Resampler& resampler, std::uint32_t inputRate, unsigned channels, std::string* error);

// Forgets every sample seen: the next one starts a signal afresh.
void restartResampler(Resampler& resampler);

// Takes frames in (or, with input null, the end of the signal) and writes
// up to capacity frames out; sets how many it took and how many it wrote.
void resample(Resampler& resampler, const float* input, std::size_t frames, std::size_t* taken,
              float* output, std::size_t capacity, std::size_t* written);

void destroyResampler(Resampler& resampler);

#endif
