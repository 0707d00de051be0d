#ifndef VORX_STREAM_SETUP_H
#define VORX_STREAM_SETUP_H

#include "encoding_run.h"

// Opens both files, opens the encoding stream with the fixed settings,
// obtains the two buffers and leaves the input at its sample data.
bool setUpStream(EncodingRun& run);

#endif
