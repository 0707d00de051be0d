/*
 * Measures decoded audio against its source from running sums over interleaved samples, keeping
 * nothing between calls.
 */
#include "signal_fit.h"

#include <cmath>

namespace signal_fit {

Fit fitChannel(const std::vector<std::int16_t>& input, unsigned inputChannels, const std::vector<float>& decoded,
               unsigned decodedChannels, unsigned channel, std::size_t delay, std::size_t skip) {
    const std::size_t inputFrames = input.size() / inputChannels;
    const std::size_t decodedFrames = decoded.size() / decodedChannels;
    double xy = 0, xx = 0, yy = 0;
    // Adding skip to i, not subtracting it from inputFrames, keeps an input shorter than skip from
    // wrapping the unsigned count.
    for (std::size_t i = skip; i + skip < inputFrames && i + delay < decodedFrames; ++i) {
        const double x = input[i * inputChannels + channel] / 32768.0;
        const double y = decoded[(i + delay) * decodedChannels + channel];
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    Fit fit;
    // Silent input or an empty range leaves the zero defaults, as nothing can be divided by xx.
    if (xx == 0) return fit;
    fit.gain = xy / xx;
    fit.levelDb = 10 * std::log10(yy / xx);
    // This is the sum of (y - gain * x) squared, expanded to avoid a second pass. Rounding can
    // bring it to zero or below, hence the floor before the logarithm.
    const double residual = yy - 2 * fit.gain * xy + fit.gain * fit.gain * xx;
    fit.snrDb = 10 * std::log10(fit.gain * fit.gain * xx / (residual > 0 ? residual : 1e-30));
    return fit;
}

double tonePower(const std::vector<float>& decoded, unsigned channels, unsigned channel, double hertz,
                 double sampleRate) {
    const double w = 2 * 3.14159265358979323846 * hertz / sampleRate;
    const double coefficient = 2 * std::cos(w);
    double previous = 0, beforePrevious = 0;
    for (std::size_t i = channel; i < decoded.size(); i += channels) {
        const double current = decoded[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // Not divided by the sample count, so compare powers over equal lengths only.
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

}  // namespace signal_fit
