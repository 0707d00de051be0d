#ifndef VORX_STREAM_SETUP_H
#define VORX_STREAM_SETUP_H

#include "encoding_run.h"

// Opens the input and reads its WAV header, refusing any input that is not
// 44100 Hz stereo 16-bit PCM before the output is touched; then creates the
// output, opens the encoding stream with the fixed settings, obtains the two
// buffers, and leaves the input at its first sample.
bool setUpStream(EncodingRun& run);

#endif
