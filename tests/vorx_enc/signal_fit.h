#ifndef VORX_TESTS_SIGNAL_FIT_H
#define VORX_TESTS_SIGNAL_FIT_H

#include <cstddef>
#include <cstdint>
#include <vector>

// How closely one decoded channel follows its input.
namespace signal_fit {

struct Fit {
    double gain = 0;     // least-squares factor from input to output
    double levelDb = 0;  // output level against input level, by RMS
    double snrDb = 0;    // the gain-fitted signal against what is left over
};

// Compares input sample i with decoded sample i + delay, for i from skip to
// the end less skip, on one channel.
Fit fitChannel(const std::vector<std::int16_t>& input, unsigned inputChannels, const std::vector<float>& decoded,
               unsigned decodedChannels, unsigned channel, std::size_t delay, std::size_t skip);

// Power of one frequency in one channel (Goertzel), for telling tones apart.
double tonePower(const std::vector<float>& decoded, unsigned channels, unsigned channel, double hertz,
                 double sampleRate);

}  // namespace signal_fit

#endif
