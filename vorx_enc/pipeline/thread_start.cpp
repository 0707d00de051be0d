#include "pipeline/thread_start.h"

#include <cstddef>

#include "platform/host_signals.h"

namespace vorx {
namespace {

// A worker's deepest call, libshine's included, takes about 8 KiB of stack.
// 1 MiB leaves ample room (for a host's crash handler that runs on it,
// for a sanitizer's larger frames), and keeps a stream's stacks within
// what the C library keeps of freed stacks for the next threads, where the
// default 8 MiB each had the close unmap them one by one.
constexpr std::size_t kWorkerStackBytes = std::size_t{1} << 20;

struct ThreadToStart {
    void* (*run)(void*);
    void* argument;
    WorkerThread* thread;
};

bool createThread(void* toStart) {
    const ThreadToStart& start = *static_cast<const ThreadToStart*>(toStart);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // Refused only below the system's minimum, which 1 MiB is above; the
    // default size serves then.
    (void)pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    const bool started = pthread_create(&start.thread->id, &attributes, start.run, start.argument) == 0;
    (void)pthread_attr_destroy(&attributes);
    return started;
}

}  // namespace

bool startThread(void* (*run)(void*), void* argument, WorkerThread* thread) {
    ThreadToStart toStart{run, argument, thread};
    return callWithHostSignalsBlocked(createThread, &toStart);
}

void joinThread(const WorkerThread& thread) { (void)pthread_join(thread.id, nullptr); }

}  // namespace vorx
