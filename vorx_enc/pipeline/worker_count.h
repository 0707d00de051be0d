#ifndef VORX_ENC_WORKER_COUNT_H
#define VORX_ENC_WORKER_COUNT_H

namespace vorx {

constexpr unsigned kMostWorkers = 256;

// The number of threads that encode a stream: VORX_ENC_THREADS when it is a
// whole number from 1 to kMostWorkers, otherwise the processors that this
// process may use (1 where that is unknown). Read anew for every stream.
unsigned workerCount();
// True when VORX_ENC_THREADS asks for exactly one thread.
bool oneThreadSet();

// The same rules for a given value of the variable (null when it is unset).
unsigned workerCount(const char* setting, unsigned processors);
bool oneThreadSet(const char* setting);

// The processors this process may use: those of its affinity mask, and no
// more than its CPU quota, where one is set (rounded up). 0 when unknown.
// One source per platform.
unsigned usableProcessors();

// The quota of a cgroup's "cpu.max" text ("max 100000", or "150000 100000"
// for 1.5 processors), rounded up; 0 for no quota or text that is not one.
unsigned processorsOfCpuMax(const char* text);

}  // namespace vorx

#endif
