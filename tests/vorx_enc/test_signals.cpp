/*
 * Builds a repeatable stereo signal that moves between tonal, percussive, clipped and silent
 * passages. Phrases follow one another along a single timeline: three of notes and noise bursts,
 * then one of clipped square wave, with a silent gap after each. One random generator feeds every
 * choice in turn, so adding or moving a draw changes all that comes after it.
 */
#include "test_signals.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace test_signals {
namespace {

constexpr double kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Clamping comes before the narrowing, so 40000 becomes 32767 and does not wrap.
std::int16_t clipped(double value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

struct Note {
    double hertz;
    double start;   // seconds
    double length;
    double pan;     // 0 left to 1 right
};

double noteValue(const Note& note, double t) {
    const double age = t - note.start;
    if (age < 0 || age > note.length) return 0;
    // A 10 ms rise avoids a click at the start; the decay reaches exp(-3), about 5%, when the note
    // ends.
    const double envelope = std::min(1.0, age / 0.01) * std::exp(-3 * age / note.length);
    double value = 0;
    for (int harmonic = 1; harmonic <= 5; ++harmonic) {
        value += std::sin(2 * kPi * note.hertz * harmonic * age + harmonic) / harmonic;
    }
    return envelope * value;
}

}  // namespace

std::vector<std::int16_t> musicLike(double seconds) {
    std::mt19937 random(20261222);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<std::int16_t> samples(frames * 2, 0);
    std::size_t at = 0;
    for (int phrase = 0; at < frames; ++phrase) {
        const auto length = static_cast<std::size_t>((2.0 + 2.0 * unit(random)) * kRate);
        const std::size_t end = std::min(frames, at + length);
        if (phrase % 4 == 3) {
            // Clipped full scale: a square wave with a little of a tone on it.
            const double hertz = 100 + 400 * unit(random);
            for (std::size_t i = at; i < end; ++i) {
                const double t = static_cast<double>(i - at) / kRate;
                const double square = std::sin(2 * kPi * hertz * t) >= 0 ? 1.0 : -1.0;
                samples[2 * i] = clipped(40000 * square);
                // The tone shows only near its crests, where -40000 + 8000 = -32000 comes back
                // inside the 16-bit range.
                samples[2 * i + 1] = clipped(-40000 * square + 8000 * std::sin(2 * kPi * 3 * hertz * t));
            }
        } else {
            std::vector<Note> notes;
            // Starts lie 0.2 to 0.6 s apart and notes last 0.3 to 1.1 s, so neighbours often
            // overlap.
            for (double start = 0; start < static_cast<double>(end - at) / kRate; start += 0.2 + 0.4 * unit(random)) {
                // Pitch spans three octaves, 110 to 880 Hz. Braces evaluate left to right, which
                // fixes the order of the draws.
                notes.push_back({110 * std::pow(2.0, 3 * unit(random)), start, 0.3 + 0.8 * unit(random), unit(random)});
            }
            std::vector<double> hits;
            for (double hit = 0.1; hit < static_cast<double>(end - at) / kRate; hit += 0.25 + 0.25 * unit(random)) {
                hits.push_back(hit);
            }
            for (std::size_t i = at; i < end; ++i) {
                const double t = static_cast<double>(i - at) / kRate;
                double left = 0, right = 0;
                for (const Note& note : notes) {
                    if (t < note.start || t > note.start + note.length) continue;
                    const double value = noteValue(note, t);
                    left += (1 - note.pan) * value;
                    right += note.pan * value;
                }
                double drum = 0;
                for (const double hit : hits) {
                    // Hits are at least 0.25 s apart and last 0.15 s, so they never overlap. Noise
                    // is drawn per sample here, and both channels share it.
                    if (t >= hit && t < hit + 0.15) drum += (2 * unit(random) - 1) * std::exp(-(t - hit) / 0.03);
                }
                samples[2 * i] = clipped(6000 * left + 20000 * drum);
                samples[2 * i + 1] = clipped(6000 * right + 16000 * drum);
            }
        }
        // Digital silence after the phrase: the samples stay zero.
        at = end + static_cast<std::size_t>((0.2 + 1.3 * unit(random)) * kRate);
    }
    return samples;
}

}  // namespace test_signals
