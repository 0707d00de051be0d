#include "platform/host_signals.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace vorx {

bool callWithHostSignalsBlocked(bool (*start)(void*), void* argument) {
    sigset_t hostSignals;
    sigfillset(&hostSignals);
    // Raised by the thread that faults, and fatal without their handler
    // when blocked.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&hostSignals, fault);
    sigset_t own;
    if (pthread_sigmask(SIG_BLOCK, &hostSignals, &own) != 0) return start(argument);
    const bool result = start(argument);
    (void)pthread_sigmask(SIG_SETMASK, &own, nullptr);
    return result;
}

}  // namespace vorx
