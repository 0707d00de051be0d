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
