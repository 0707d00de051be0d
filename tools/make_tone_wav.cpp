// make_tone_wav: writes a stereo test signal, a different tone on each side,
// as a WAV file that vorx_demo reads: 16-bit PCM, or the 4-bit ADPCM of
// format tag 0x0011 ("adpcm-0x0011"), at 44100 Hz or another rate.
//
//   make_tone_wav out.wav [seconds [left-hertz [right-hertz [amplitude [sample-rate [pcm|adpcm-0x0011]]]]]]

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tone_wav.h"

namespace {

constexpr const char* kUsage =
    "usage: make_tone_wav out.wav [seconds [left-hertz [right-hertz [amplitude [sample-rate "
    "[pcm|adpcm-0x0011]]]]]]\n";

bool writeTone(const char* path, const tone_wav::Tone& tone, bool adpcm) {
    const std::vector<std::int16_t> samples = tone_wav::toneSamples(tone);
    if (adpcm) return tone_wav::writeBytes(path, tone_wav::adpcm0x0011WavOf(samples, tone.channels, tone.sampleRate));
    return tone_wav::writeWav(path, samples, tone.channels, tone.sampleRate);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 8) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    tone_wav::Tone tone;
    if (argc > 2) tone.seconds = std::atof(argv[2]);
    if (argc > 3) tone.leftHertz = std::atof(argv[3]);
    if (argc > 4) tone.rightHertz = std::atof(argv[4]);
    if (argc > 5) tone.amplitude = std::atof(argv[5]);
    const long rate = argc > 6 ? std::atol(argv[6]) : static_cast<long>(tone.sampleRate);
    const char* format = argc > 7 ? argv[7] : "pcm";
    const bool adpcm = std::strcmp(format, "adpcm-0x0011") == 0;
    if (!(tone.seconds > 0 && tone.seconds <= 3600 && tone.amplitude >= 0 && tone.amplitude <= 1 && rate >= 8000 &&
          rate <= 192000 && (adpcm || std::strcmp(format, "pcm") == 0))) {
        std::fputs("make_tone_wav: seconds must be in (0, 3600], amplitude in [0, 1], sample-rate in [8000, 192000], "
                   "the format pcm or adpcm-0x0011\n",
                   stderr);
        return 2;
    }
    tone.sampleRate = static_cast<std::uint32_t>(rate);
    if (!writeTone(argv[1], tone, adpcm)) {
        std::fprintf(stderr, "make_tone_wav: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
