#include "platform/host_signals.h"

namespace vorx {

// Windows sends a process no signals to block: a console's Ctrl+C runs on
// a thread of its own.
bool callWithHostSignalsBlocked(bool (*start)(void*), void* argument) { return start(argument); }

}  // namespace vorx
