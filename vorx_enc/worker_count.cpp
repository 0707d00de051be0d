/*
 * Turns a thread setting and a processor count into a number of workers from 1 to kMostWorkers,
 * and a quota and period text into a processor count. The overloads without arguments read the
 * environment and pass its text on, so one rule serves both forms.
 */
#include "worker_count.h"

#include <cstdlib>
#include <cstring>

namespace vorx {

unsigned workerCount(const char* setting, unsigned processors) {
    const unsigned fallback = processors == 0 ? 1 : processors < kMostWorkers ? processors : kMostWorkers;
    if (setting == nullptr || *setting == '\0') return fallback;
    unsigned value = 0;
    // Digits only: no sign, no spaces, no suffix; at most kMostWorkers.
    for (const char* c = setting; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return fallback;
        value = value * 10 + static_cast<unsigned>(*c - '0');
        // Checking after each digit keeps value from overflowing on long input: it never passes
        // 2569 before this return.
        if (value > kMostWorkers) return fallback;
    }
    return value == 0 ? fallback : value;
}

// With 2 processors the fallback is 2, so a result of 1 can only come from the setting itself.
bool oneThreadSet(const char* setting) { return setting != nullptr && workerCount(setting, 2) == 1; }

unsigned workerCount() { return workerCount(std::getenv("VORX_ENC_THREADS"), usableProcessors()); }

bool oneThreadSet() { return oneThreadSet(std::getenv("VORX_ENC_THREADS")); }

unsigned processorsOfCpuMax(const char* text) {
    if (std::strncmp(text, "max", 3) == 0) return 0;
    char* end = nullptr;
    const unsigned long long quota = std::strtoull(text, &end, 10);
    if (end == text || *end != ' ') return 0;
    const char* periodText = end + 1;
    const unsigned long long period = std::strtoull(periodText, &end, 10);
    if (end == periodText || (*end != '\0' && *end != '\n') || period == 0 || quota == 0) return 0;
    // Rounds up, so "150000 100000" gives 2.
    const unsigned long long processors = (quota + period - 1) / period;
    return processors < kMostWorkers ? static_cast<unsigned>(processors) : kMostWorkers;
}

}  // namespace vorx
