#ifndef VORX_ENC_WORKER_COUNT_H
#define VORX_ENC_WORKER_COUNT_H

namespace vorx {

constexpr unsigned kMostWorkers = 256;

// The number of threads that encode a stream: VORX_ENC_THREADS when it is a
// whole number from 1 to kMostWorkers, otherwise the number of hardware
// threads (1 where that is unknown). Read anew for every stream.
unsigned workerCount();

// The same rule for a given value of the variable (null when it is unset).
unsigned workerCount(const char* setting, unsigned hardwareThreads);

}  // namespace vorx

#endif
