#ifndef VORX_ENC_HOST_SIGNALS_H
#define VORX_ENC_HOST_SIGNALS_H

namespace vorx {

// Calls start(argument) with the process's signals blocked on the calling
// thread, and the thread's own mask back afterwards; returns what it
// returned. A thread started inside inherits the mask, so the host's
// handlers for the signals sent to the whole process (an interrupt, a
// child's end, a timer) run on the host's threads, never on a worker. The
// signals a thread's own fault raises stay open, so that a crash on a
// worker is still reported as one. Just the call where there are no
// signals. One source per platform.
[[nodiscard]] bool callWithHostSignalsBlocked(bool (*start)(void*), void* argument);

}  // namespace vorx

#endif
