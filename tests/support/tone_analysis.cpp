/*
 * Measures sines by least squares and by a windowed spectrum. The amplitude and phase from fitTone
 * can go straight into rmsErrorAgainst, because both count the angle from sample 0 and not from
 * first. The output of spectrumDb goes to largestBinAwayFrom, which works out the bin width from
 * the spectrum's length alone. No state is kept between calls, and the caller keeps every range
 * within the samples.
 */
#include "tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace tone_analysis {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The zeroth modified Bessel function of the first kind, by its series.
double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 200; ++k) {
        // Term k is (x/2)^(2k) / (k!)^2, made from the one before so that no large power or
        // factorial is formed. For x = 2 the terms run 1, 1, 0.25, 0.0278.
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// In place, radix 2: the first loop puts the values in bit-reversed order, the second merges ever
// longer transforms. The size must be a power of two.
void fft(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        // Adds one to j from its top bit downwards, clearing set bits as a carry would: for n = 8,
        // i = 1, 2, 3 gives j = 4, 2, 6.
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping only when i < j moves each pair once; a second swap would undo the first.
        if (i < j) std::swap(data[i], data[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * kPi / static_cast<double>(length);
        for (std::size_t start = 0; start < n; start += length) {
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> twiddle = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> odd = data[start + k + length / 2] * twiddle;
                // The upper half is written first, since it still needs the old value of the lower
                // one.
                data[start + k + length / 2] = data[start + k] - odd;
                data[start + k] += odd;
            }
        }
    }
}

}  // namespace

std::vector<double> channelOf(const std::vector<std::int16_t>& samples, unsigned channels, unsigned channel) {
    std::vector<double> out;
    for (std::size_t i = channel; i < samples.size(); i += channels) out.push_back(samples[i]);
    return out;
}

ToneFit fitTone(const std::vector<double>& samples, double hertz, double rate, std::size_t first, std::size_t count) {
    // Least squares over sin, cos and a constant: the normal equations.
    double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, n1 = 0, ys = 0, yc = 0, y1 = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        const double w = 2.0 * kPi * hertz * static_cast<double>(i) / rate;
        const double s = std::sin(w), c = std::cos(w), y = samples[i];
        ss += s * s; sc += s * c; cc += c * c; s1 += s; c1 += c; n1 += 1;
        ys += y * s; yc += y * c; y1 += y;
    }
    // Solve [ss sc s1; sc cc c1; s1 c1 n1] [a b d] = [ys yc y1] by Cramer's rule.
    const double det = ss * (cc * n1 - c1 * c1) - sc * (sc * n1 - c1 * s1) + s1 * (sc * c1 - cc * s1);
    const double a = (ys * (cc * n1 - c1 * c1) - sc * (yc * n1 - c1 * y1) + s1 * (yc * c1 - cc * y1)) / det;
    const double b = (ss * (yc * n1 - c1 * y1) - ys * (sc * n1 - c1 * s1) + s1 * (sc * y1 - yc * s1)) / det;
    ToneFit fit;
    fit.amplitude = std::hypot(a, b);
    fit.phase = std::atan2(b, a);  // a sin + b cos = A sin(w + phase)
    return fit;
}

double rmsErrorAgainst(const std::vector<double>& samples, double amplitude, double hertz, double phase,
                       double rate, std::size_t first, std::size_t count) {
    double sum = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        const double expected = amplitude * std::sin(2.0 * kPi * hertz * static_cast<double>(i) / rate + phase);
        sum += (samples[i] - expected) * (samples[i] - expected);
    }
    return std::sqrt(sum / static_cast<double>(count));
}

std::vector<double> spectrumDb(const std::vector<double>& samples, std::size_t first, std::size_t size) {
    constexpr double kBeta = 20.0;
    std::vector<std::complex<double>> data(size);
    const double norm = besselI0(kBeta);
    for (std::size_t i = 0; i < size; ++i) {
        const double x = 2.0 * static_cast<double>(i) / static_cast<double>(size - 1) - 1.0;
        const double window = besselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - x * x))) / norm;
        data[i] = samples[first + i] * window;
    }
    fft(data);
    std::vector<double> power(size / 2 + 1);
    // This floor also keeps silence from dividing by zero: every bin of it then reads 0 dB.
    double largest = 1e-300;
    for (std::size_t k = 0; k < power.size(); ++k) {
        power[k] = std::norm(data[k]);
        largest = std::max(largest, power[k]);
    }
    for (double& p : power) p = 10.0 * std::log10(std::max(p, 1e-300) / largest);
    return power;
}

double largestBinAwayFrom(const std::vector<double>& spectrum, double rate, const std::vector<double>& tones,
                          double guardHertz) {
    // The spectrum has size / 2 + 1 bins, so 4097 of them at 44100 Hz are 44100 / 8192 = 5.38 Hz
    // apart.
    const double binHertz = rate / (2.0 * static_cast<double>(spectrum.size() - 1));
    // The result never falls below this, and it is what comes back if every bin lies near a tone.
    double largest = -400.0;
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        const double hertz = static_cast<double>(k) * binHertz;
        bool nearTone = false;
        for (double tone : tones) nearTone = nearTone || std::fabs(hertz - tone) < guardHertz;
        if (!nearTone) largest = std::max(largest, spectrum[k]);
    }
    return largest;
}

}  // namespace tone_analysis
