#include "pipeline/thread_start.h"

#include <cstddef>

namespace vorx {
namespace {

// A worker's deepest call, libshine's included, takes about 8 KiB of stack.
// 1 MiB leaves ample room (for a host's signal handler that runs on it,
// for a sanitizer's larger frames), and keeps a stream's stacks within
// what the C library keeps of freed stacks for the next threads, where the
// default 8 MiB each had the close unmap them one by one.
constexpr std::size_t kWorkerStackBytes = std::size_t{1} << 20;

}  // namespace

bool startThread(void* (*run)(void*), void* argument, WorkerThread* thread) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // Refused only below the system's minimum, which 1 MiB is above; the
    // default size serves then.
    (void)pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    const bool started = pthread_create(&thread->id, &attributes, run, argument) == 0;
    (void)pthread_attr_destroy(&attributes);
    return started;
}

void joinThread(const WorkerThread& thread) { (void)pthread_join(thread.id, nullptr); }

}  // namespace vorx
