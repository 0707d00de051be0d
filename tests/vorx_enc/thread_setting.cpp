/*
 * The constructor copies the variable's old value before overwriting it, since setenv may
 * invalidate getenv's pointer; the destructor puts back that value or its absence.
 */
#include "thread_setting.h"

#include <cstdlib>

namespace {
constexpr char kName[] = "VORX_ENC_THREADS";
}

ThreadSetting::ThreadSetting(const char* value) {
    if (const char* now = std::getenv(kName)) {
        wasSet_ = true;
        previous_ = now;
    }
    if (value != nullptr) {
        setenv(kName, value, 1);
    } else {
        unsetenv(kName);
    }
}

ThreadSetting::~ThreadSetting() {
    if (wasSet_) {
        setenv(kName, previous_.c_str(), 1);
    } else {
        unsetenv(kName);
    }
}
