#ifndef VORX_COMMAND_LINE_H
#define VORX_COMMAND_LINE_H

#include "encoding_run.h"

// Checks for exactly one file name and derives the input and output names
// from it; otherwise prints the usage block on standard error.
bool readCommandLine(int argc, char** argv, EncodingRun& run);

#endif
