#ifndef VORX_TESTS_FAILING_THREAD_START_H
#define VORX_TESTS_FAILING_THREAD_START_H

// The switch of a test executable that links failing_thread_start.cpp,
// which replaces pthread_create there: once armed, only so many threads
// start, the next ones fail with EAGAIN as at a system limit.
namespace failing_thread_start {

// -1: every thread starts (the default).
void allowStarts(int count);
// Starts refused since allowStarts.
int refused();

}  // namespace failing_thread_start

#endif
