// make_tone_wav: writes a stereo test signal, a different tone on each side,
// as a WAV file that vorx_demo reads (at 44100 Hz; another rate makes an
// input that it refuses).
//
//   make_tone_wav out.wav [seconds [left-hertz [right-hertz [amplitude [sample-rate]]]]]

#include <cstdio>
#include <cstdlib>

#include "tone_wav.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 7) {
        std::fputs("usage: make_tone_wav out.wav [seconds [left-hertz [right-hertz [amplitude [sample-rate]]]]]\n",
                   stderr);
        return 2;
    }
    tone_wav::Tone tone;
    if (argc > 2) tone.seconds = std::atof(argv[2]);
    if (argc > 3) tone.leftHertz = std::atof(argv[3]);
    if (argc > 4) tone.rightHertz = std::atof(argv[4]);
    if (argc > 5) tone.amplitude = std::atof(argv[5]);
    const long rate = argc > 6 ? std::atol(argv[6]) : static_cast<long>(tone.sampleRate);
    if (!(tone.seconds > 0 && tone.seconds <= 3600 && tone.amplitude >= 0 && tone.amplitude <= 1 && rate >= 8000 &&
          rate <= 192000)) {
        std::fputs("make_tone_wav: seconds must be in (0, 3600], amplitude in [0, 1], sample-rate in [8000, 192000]\n",
                   stderr);
        return 2;
    }
    tone.sampleRate = static_cast<std::uint32_t>(rate);
    if (!tone_wav::writeWav(argv[1], tone_wav::toneSamples(tone), tone.channels, tone.sampleRate)) {
        std::fprintf(stderr, "make_tone_wav: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
