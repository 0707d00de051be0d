#ifndef VORX_TESTS_FAILING_ALLOCATION_H
#define VORX_TESTS_FAILING_ALLOCATION_H

#include <cstddef>

// The "Nth allocation fails" switch of a test executable that links
// failing_allocation.cpp, which replaces malloc, calloc, realloc and the
// global operator new there, for the library's allocations as much as for
// the test's own. The library knows nothing of it.
//
// libshine's own allocations are counted apart and never failed: it does
// not check them, and the library guards them with a reservation instead.
// Under a sanitizer only operator new is replaced (see the source), so
// neither they nor the C library's are seen there, nor the library's own,
// which come from malloc.
namespace failing_allocation {

// From now on the nth allocation (1 is the next one), on any thread, fails;
// only that one. 0: none fails, they are only counted.
void failNth(long n);
// From now on the nth allocation and every one after it fail, as when
// memory has run out.
void failFrom(long n);
// Back to plain allocation; what happened while armed stays readable.
void disarm();

// Allocations counted since failNth (libshine's left out).
long counted();
// True once the nth has failed; whether that was on the thread that armed
// the switch or on another (a worker of the library).
bool failed();
bool failedOnOtherThread();
// Bytes that libshine asked for since failNth.
std::size_t engineBytes();

}  // namespace failing_allocation

#endif
