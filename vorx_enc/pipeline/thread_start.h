#ifndef VORX_ENC_THREAD_START_H
#define VORX_ENC_THREAD_START_H

#include <pthread.h>

namespace vorx {

// A thread of the system's threads library: POSIX threads, and on Windows
// the MinGW build's own, which std::thread runs on there too. Unlike
// std::thread, a start that the system refuses (a limit, or memory) is a
// result, not an exception.
struct WorkerThread {
    pthread_t id;
};

[[nodiscard]] bool startThread(void* (*run)(void*), void* argument, WorkerThread* thread);
void joinThread(const WorkerThread& thread);

}  // namespace vorx

#endif
