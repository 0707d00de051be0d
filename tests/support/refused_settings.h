#ifndef VORX_TESTS_REFUSED_SETTINGS_H
#define VORX_TESTS_REFUSED_SETTINGS_H

#include <cstdint>

// The MPEG-1 Layer III settings that vorx_enc refuses with
// kVorxUnsupportedCombination, as the tests know them: mono at 44.1 kHz
// and 320 kbit/s and at 32 kHz and 256 or 320, where the engine's granules
// run past their bit limit and the frames decode as noise. Found by
// encoding every combination and decoding it; written here apart from the
// library's own table, so that a wrong row there fails a test. The contract
// test expects each refused, the encoding test every other one decoded.
struct RefusedSetting {
    const char* name;  // a case name
    std::uint32_t sampleRate;
    std::uint32_t bitrate;
    std::uint32_t mode;  // as in the settings record: 3 is mono
};

extern const RefusedSetting kRefusedSettings[3];

bool isRefusedSetting(std::uint32_t sampleRate, std::uint32_t bitrate, std::uint32_t mode);

#endif
