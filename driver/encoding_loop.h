#ifndef VORX_ENCODING_LOOP_H
#define VORX_ENCODING_LOOP_H

#include "encoding_run.h"

// Feeds the input through the stream chunk by chunk, flushes it, releases
// everything in order and has the library complete the output file.
bool encodeAndFinish(EncodingRun& run);

#endif
