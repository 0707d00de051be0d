#include "failing_thread_start.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using StartFunction = void* (*)(void*);
using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, StartFunction, void*);

std::atomic<int> allowed{-1};
std::atomic<int> refusedStarts{0};
std::atomic<bool> holding{false};
std::mutex holdMutex;
std::condition_variable holdEnds;

CreateFunction realCreate() {
    static const CreateFunction function = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return function;
}

struct HeldStart {
    StartFunction start;
    void* argument;
};

void* startWhenRefused(void* held) {
    const HeldStart start = *static_cast<HeldStart*>(held);
    delete static_cast<HeldStart*>(held);
    {
        std::unique_lock<std::mutex> lock(holdMutex);
        holdEnds.wait_for(lock, std::chrono::minutes(1), [] { return refusedStarts.load() > 0; });
    }
    return start.start(start.argument);
}

void refuseOne() {
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        ++refusedStarts;
    }
    holdEnds.notify_all();
}

}  // namespace

namespace failing_thread_start {

void allowStarts(int count) {
    holding = false;
    refusedStarts = 0;
    allowed = count;
}

void allowStartsHeldUntilRefused(int count) {
    allowStarts(count);
    holding = true;
}

int refused() { return refusedStarts; }

}  // namespace failing_thread_start

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, StartFunction start,
                              void* argument) {
    int left = allowed.load();
    while (left >= 0) {
        if (left == 0) {
            refuseOne();
            return EAGAIN;
        }
        if (allowed.compare_exchange_weak(left, left - 1)) break;
    }
    if (!holding.load()) return realCreate()(thread, attributes, start, argument);
    HeldStart* held = new HeldStart{start, argument};
    const int result = realCreate()(thread, attributes, startWhenRefused, held);
    if (result != 0) delete held;
    return result;
}
