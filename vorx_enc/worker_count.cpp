#include "worker_count.h"

#include <cstdlib>
#include <thread>

namespace vorx {

unsigned workerCount(const char* setting, unsigned hardwareThreads) {
    const unsigned fallback = hardwareThreads == 0 ? 1 : hardwareThreads < kMostWorkers ? hardwareThreads : kMostWorkers;
    if (setting == nullptr || *setting == '\0') return fallback;
    unsigned value = 0;
    // Digits only: no sign, no spaces, no suffix; at most kMostWorkers.
    for (const char* c = setting; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return fallback;
        value = value * 10 + static_cast<unsigned>(*c - '0');
        if (value > kMostWorkers) return fallback;
    }
    return value == 0 ? fallback : value;
}

unsigned workerCount() { return workerCount(std::getenv("VORX_ENC_THREADS"), std::thread::hardware_concurrency()); }

}  // namespace vorx
