#ifndef VORX_TESTS_TEST_SIGNALS_H
#define VORX_TESTS_TEST_SIGNALS_H

#include <cstdint>
#include <vector>

namespace test_signals {

// Stereo at 44100 Hz, the same every time: phrases of notes (a few
// harmonics under an attack and decay, different on each side) with drum
// hits (bursts of noise that die away in tens of milliseconds), digital
// silence of varying length between the phrases, and every fourth phrase a
// stretch of clipped full scale (32767 and -32768). The silences fall at
// every position relative to the frames and segments.
std::vector<std::int16_t> musicLike(double seconds);

}  // namespace test_signals

#endif
