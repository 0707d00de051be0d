/*
 * Wraps a libsoxr stream that is created once, fed piece by piece, ended with a null input, and
 * can be cleared for another signal before it is destroyed.
 */
#include "resampler.h"

#include "block_plan.h"

bool createResampler(Resampler& resampler, std::uint32_t inputRate, unsigned channels, std::string* error) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // note: its OpenMP threads would compete with the encoder's and the
    // conversion's own, and were far slower on a busy machine.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t failure = nullptr;
    resampler.soxr = soxr_create(inputRate, kOutputRate, channels, &failure, &io, &quality, &runtime);
    if (failure != nullptr || resampler.soxr == nullptr) {
        *error = failure != nullptr ? failure : "no resampler";
        if (resampler.soxr != nullptr) soxr_delete(resampler.soxr);
        resampler.soxr = nullptr;
        return false;
    }
    resampler.channels = channels;
    return true;
}

// Keeps the rates and quality set at creation, so one handle serves several signals.
void restartResampler(Resampler& resampler) { soxr_clear(resampler.soxr); }

void resample(Resampler& resampler, const float* input, std::size_t frames, std::size_t* taken,
              float* output, std::size_t capacity, std::size_t* written) {
    *taken = 0;
    *written = 0;
    // Counts are per channel: 4096 stereo frames are 8192 floats. Output may fill up before the
    // input is used, so the caller advances by *taken and calls again.
    soxr_process(resampler.soxr, input, frames, input != nullptr ? taken : nullptr, output, capacity, written);
}

void destroyResampler(Resampler& resampler) {
    if (resampler.soxr != nullptr) soxr_delete(resampler.soxr);
    // Null again, so a second call does nothing.
    resampler.soxr = nullptr;
}
