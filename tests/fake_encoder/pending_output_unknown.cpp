/*
 * Always answers -1, the value for a count nobody can tell.
 */
#include "process_probe.h"

namespace fake_encoder {

long long pendingStandardOutput() { return -1; }

}  // namespace fake_encoder
