#ifndef VORX_TESTS_THREAD_SETTING_H
#define VORX_TESTS_THREAD_SETTING_H

#include <string>

// VORX_ENC_THREADS for the streams opened while it lives (null: unset),
// then back to what it was.
class ThreadSetting {
public:
    explicit ThreadSetting(const char* value);
    ~ThreadSetting();
    ThreadSetting(const ThreadSetting&) = delete;
    ThreadSetting& operator=(const ThreadSetting&) = delete;

private:
    bool wasSet_ = false;
    std::string previous_;
};

#endif
