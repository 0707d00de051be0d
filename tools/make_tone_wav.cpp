// make_tone_wav: writes a stereo test signal, a different tone on each side,
// as a WAV file that vorx_demo reads.
//
//   make_tone_wav out.wav [seconds [left-hertz [right-hertz [amplitude]]]]

#include <cstdio>
#include <cstdlib>

#include "tone_wav.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 6) {
        std::fputs("usage: make_tone_wav out.wav [seconds [left-hertz [right-hertz [amplitude]]]]\n", stderr);
        return 2;
    }
    tone_wav::Tone tone;
    if (argc > 2) tone.seconds = std::atof(argv[2]);
    if (argc > 3) tone.leftHertz = std::atof(argv[3]);
    if (argc > 4) tone.rightHertz = std::atof(argv[4]);
    if (argc > 5) tone.amplitude = std::atof(argv[5]);
    if (!(tone.seconds > 0 && tone.seconds <= 3600 && tone.amplitude >= 0 && tone.amplitude <= 1)) {
        std::fputs("make_tone_wav: seconds must be in (0, 3600], amplitude in [0, 1]\n", stderr);
        return 2;
    }
    if (!tone_wav::writeWav(argv[1], tone_wav::toneSamples(tone), tone.channels, tone.sampleRate)) {
        std::fprintf(stderr, "make_tone_wav: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
