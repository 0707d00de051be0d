// Must fail to compile. A ResultCode is 32 bits and "%lu" wants an unsigned
// long, 32 bits on Windows and 64 on Linux: only the cast to unsigned long
// prints it right on both, and this file is the message without it. The
// test that compiles it passes only if the project's warnings reject it on
// the target being built.
#include <cstdio>

#include "vorx_enc/vorx_enc.h"

void printWithoutCast(ResultCode result) {
    std::fprintf(stderr, "beEncodeChunk() failed (%lu)", result);
}
