#ifndef VORX_TESTS_TONE_ANALYSIS_H
#define VORX_TESTS_TONE_ANALYSIS_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Measurements of sines in 16-bit samples, worked out independently of the
// program: least-squares fits of a known frequency, and a windowed
// spectrum for what lies between the tones.
namespace tone_analysis {

// One channel of interleaved samples, as doubles.
std::vector<double> channelOf(const std::vector<std::int16_t>& samples, unsigned channels, unsigned channel);

struct ToneFit {
    double amplitude = 0;  // in 16-bit units
    double phase = 0;      // radians, of sin(2 pi f n / rate + phase) at n = 0
};

// The sine of this frequency that fits the samples [first, first + count)
// best, its phase given at sample 0.
ToneFit fitTone(const std::vector<double>& samples, double hertz, double rate, std::size_t first, std::size_t count);

// The root mean square of samples - amplitude sin(2 pi f n / rate + phase)
// over [first, first + count).
double rmsErrorAgainst(const std::vector<double>& samples, double amplitude, double hertz, double phase,
                       double rate, std::size_t first, std::size_t count);

// The power spectrum, in dB against the largest bin, of size points from
// first on through a Kaiser window (beta 20: side lobes far below -120 dB);
// size is a power of two. Bin k is k x rate / size Hz.
std::vector<double> spectrumDb(const std::vector<double>& samples, std::size_t first, std::size_t size);

// The largest bin of the spectrum that lies further than guardHertz from
// every frequency of tones, in dB against the largest bin.
double largestBinAwayFrom(const std::vector<double>& spectrum, double rate, const std::vector<double>& tones,
                          double guardHertz);

}  // namespace tone_analysis

#endif
