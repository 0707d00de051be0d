#include "pipeline/worker_count.h"

#include <cstdlib>

namespace vorx {

unsigned workerCount(const char* setting, unsigned processors) {
    const unsigned fallback = processors == 0 ? 1 : processors < kMostWorkers ? processors : kMostWorkers;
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

bool oneThreadSet(const char* setting) { return setting != nullptr && workerCount(setting, 2) == 1; }

unsigned workerCount() { return workerCount(std::getenv("VORX_ENC_THREADS"), usableProcessors()); }

bool oneThreadSet() { return oneThreadSet(std::getenv("VORX_ENC_THREADS")); }

namespace {

// Leading digits of *text as a number, *text moved past them; false when
// there are none or they overflow. Digits by hand: the C library's
// conversions bring the locale's character tables into the Windows image.
bool readNumber(const char** text, unsigned long long* value) {
    const char* at = *text;
    *value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        const auto digit = static_cast<unsigned long long>(*at - '0');
        if (*value > (~0ULL - digit) / 10) return false;
        *value = *value * 10 + digit;
    }
    if (at == *text) return false;
    *text = at;
    return true;
}

}  // namespace

unsigned processorsOfCpuMax(const char* text) {
    unsigned long long quota = 0, period = 0;
    if (!readNumber(&text, &quota) || *text != ' ') return 0;
    ++text;
    if (!readNumber(&text, &period) || (*text != '\0' && *text != '\n') || period == 0 || quota == 0) return 0;
    const unsigned long long processors = quota / period + (quota % period != 0 ? 1 : 0);
    return processors < kMostWorkers ? static_cast<unsigned>(processors) : kMostWorkers;
}

}  // namespace vorx
