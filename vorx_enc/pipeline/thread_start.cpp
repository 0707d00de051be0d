#include "pipeline/thread_start.h"

namespace vorx {

bool startThread(void* (*run)(void*), void* argument, WorkerThread* thread) {
    return pthread_create(&thread->id, nullptr, run, argument) == 0;
}

void joinThread(const WorkerThread& thread) { (void)pthread_join(thread.id, nullptr); }

}  // namespace vorx
