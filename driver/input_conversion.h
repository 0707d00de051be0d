#ifndef VORX_INPUT_CONVERSION_H
#define VORX_INPUT_CONVERSION_H

#include "encoding_run.h"

// 44100 Hz stereo 16-bit PCM goes to the library as it is read; every other
// input the header reader accepts is converted first.
bool isTakenAsItIs(const InputFormat& format);

// Says what the input is converted from and to, then sets up its
// conversion; a failure prints its own message.
bool setUpConversion(EncodingRun& run);

#endif
