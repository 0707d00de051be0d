#ifndef VORX_FIXED_STREAM_SETTINGS_H
#define VORX_FIXED_STREAM_SETTINGS_H

#include "vorx_enc/vorx_enc.h"

// The settings record that the program opens every stream with: 44100 Hz
// stereo, as the usage note says. Nothing about the input changes it. Every
// byte that is not set here is zero.
StreamSettings fixedStreamSettings();

#endif
