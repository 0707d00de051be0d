/*
 * Stands in for the C library's pthread_create across the executable: a call takes one start from
 * a shared count and goes on to the real function, or gets EAGAIN once the count is spent.
 */
#include "failing_thread_start.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<int> allowed{-1};
std::atomic<int> refusedStarts{0};

CreateFunction realCreate() {
    static const CreateFunction function = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return function;
}

}  // namespace

namespace failing_thread_start {

void allowStarts(int count) {
    refusedStarts = 0;
    allowed = count;
}

int refused() { return refusedStarts; }

}  // namespace failing_thread_start

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    int left = allowed.load();
    while (left >= 0) {
        if (left == 0) {
            ++refusedStarts;
            return EAGAIN;
        }
        // A failed exchange reloads left and the loop tests it again, so two threads cannot both
        // take the last start.
        if (allowed.compare_exchange_weak(left, left - 1)) break;
    }
    return realCreate()(thread, attributes, start, argument);
}
