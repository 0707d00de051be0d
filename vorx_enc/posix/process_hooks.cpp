#include "process_hooks.h"

#include <pthread.h>

namespace vorx {

// The library is linked with -z nodelete: dlclose() never unmaps it.
bool keepLibraryLoaded() { return true; }

bool watchForks(void (*prepare)(), void (*inParent)(), void (*inChild)()) {
    return pthread_atfork(prepare, inParent, inChild) == 0;
}

}  // namespace vorx
