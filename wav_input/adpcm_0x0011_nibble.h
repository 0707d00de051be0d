#ifndef VORX_ADPCM_0X0011_NIBBLE_H
#define VORX_ADPCM_0X0011_NIBBLE_H

// One channel of the 4-bit ADPCM of format tag 0x0011 and how a nibble
// moves it, as the format's published description gives it: the decoder's
// rule, and the one the tests' encoder (tools/) must follow to stay in step.
struct Adpcm0x0011Channel {
    int predictor = 0;
    int index = 0;  // into the step table
};

constexpr int kAdpcm0x0011LastIndex = 88;

int adpcm0x0011StepSize(int index);

// The channel's next sample, its state moved on.
int decodeAdpcm0x0011Nibble(Adpcm0x0011Channel& channel, unsigned nibble);

#endif
