/*
 * Hands the three functions to pthread_atfork, whose nonzero error becomes false.
 */
#include "platform/fork_handlers.h"

#include <pthread.h>

namespace vorx {

bool registerForkHandlers(void (*prepare)(), void (*inParent)(), void (*inChild)()) {
    return pthread_atfork(prepare, inParent, inChild) == 0;
}

}  // namespace vorx
