#ifndef VORX_TESTS_FAILING_THREAD_START_H
#define VORX_TESTS_FAILING_THREAD_START_H

// The switch of a test executable that links failing_thread_start.cpp,
// which replaces pthread_create there: once armed, only so many threads
// start, the next ones fail with EAGAIN as at a system limit.
namespace failing_thread_start {

// -1: every thread starts (the default).
void allowStarts(int count);
// As allowStarts, and the threads that do start wait, before they run
// anything, until a start has been refused. The work they would take then
// piles up, so a caller that starts threads as work comes is certain to
// ask for one too many. (They give up waiting after a minute, so that a
// caller that never asks fails its test instead of hanging.)
void allowStartsHeldUntilRefused(int count);
// Starts refused since allowStarts.
int refused();

}  // namespace failing_thread_start

#endif
