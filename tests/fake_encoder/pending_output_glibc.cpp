#include <stdio_ext.h>

#include <cstdio>

#include "process_probe.h"

namespace fake_encoder {

// The fake shares the program's C library, so this is the program's own
// stdout buffer: 0 when the program flushed its last line.
long long pendingStandardOutput() {
    return static_cast<long long>(__fpending(stdout));
}

}  // namespace fake_encoder
