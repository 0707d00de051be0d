#include "failing_allocation.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

// The replacements forward to the allocator that would have run without
// them, found with RTLD_NEXT. dlsym may itself allocate the first time:
// that comes from a small arena here. Under a sanitizer, whose allocator
// starts before anything of ours could, only operator new is replaced (on
// top of the sanitizer's malloc): the C library's own allocations, and
// libshine's, are then not failed.
namespace {

using MallocFunction = void* (*)(std::size_t);
using CallocFunction = void* (*)(std::size_t, std::size_t);
using ReallocFunction = void* (*)(void*, std::size_t);
using FreeFunction = void (*)(void*);

std::atomic<bool> armed{false};
std::atomic<long> remaining{0};  // allocations before the one that fails; < 0: none fails
std::atomic<bool> failingOn{false};  // every one after it fails too
std::atomic<long> allocations{0};
std::atomic<bool> hasFailed{false};
std::atomic<bool> failedElsewhere{false};
std::atomic<std::size_t> shineBytes{0};
std::thread::id armingThread;
std::uintptr_t shineBegin = 0, shineEnd = 0;  // libshine's code

#if VORX_TEST_REPLACES_MALLOC
alignas(std::max_align_t) unsigned char bootArena[64 * 1024];
std::atomic<std::size_t> bootUsed{0};
// Per thread, so that while one thread looks up a function, the others' allocations do not land in
// the arena.
thread_local bool resolving = false;

bool inBootArena(const void* p) {
    const auto* byte = static_cast<const unsigned char*>(p);
    return byte >= bootArena && byte < bootArena + sizeof bootArena;
}

void* bootAllocate(std::size_t size) {
    // Rounds up to the strictest alignment, so that the next block starts aligned too: where that
    // is 16, a request for 20 bytes takes 32.
    const std::size_t rounded = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    const std::size_t at = bootUsed.fetch_add(rounded);
    if (at + rounded > sizeof bootArena) return nullptr;
    return bootArena + at;  // zeroed: static storage, never reused
}

template <typename Function>
Function next(const char* name) {
    // Without this mark, an allocation inside dlsym would come back to the same function-local
    // static while it is still being initialised.
    resolving = true;
    void* found = dlsym(RTLD_NEXT, name);
    resolving = false;
    return reinterpret_cast<Function>(found);
}

MallocFunction realMalloc() {
    static const MallocFunction function = next<MallocFunction>("malloc");
    return function;
}
CallocFunction realCalloc() {
    static const CallocFunction function = next<CallocFunction>("calloc");
    return function;
}
ReallocFunction realRealloc() {
    static const ReallocFunction function = next<ReallocFunction>("realloc");
    return function;
}
FreeFunction realFree() {
    static const FreeFunction function = next<FreeFunction>("free");
    return function;
}

#endif

bool fromShine(const void* caller) {
    const auto address = reinterpret_cast<std::uintptr_t>(caller);
    return address >= shineBegin && address < shineEnd;
}

// True when this allocation is to fail.
bool failThis(const void* caller, std::size_t size) {
    if (!armed.load(std::memory_order_acquire)) return false;
    if (fromShine(caller)) {
        shineBytes += size;
        return false;
    }
    allocations.fetch_add(1);
    const long left = remaining.fetch_sub(1);
    if (left != 1 && !(failingOn.load() && left < 1)) return false;
    hasFailed = true;
    if (std::this_thread::get_id() != armingThread) failedElsewhere = true;
    return true;
}

int findShine(dl_phdr_info* info, std::size_t, void*) {
    // Returning 0 moves dl_iterate_phdr on to the next loaded object; the 1 below ends the search.
    if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libshine") == nullptr) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
        // p_vaddr is relative to the load address, so the sum is comparable with return addresses.
        shineBegin = info->dlpi_addr + segment.p_vaddr;
        shineEnd = shineBegin + segment.p_memsz;
    }
    return 1;
}

void* allocate(std::size_t size, const void* caller) {
#if VORX_TEST_REPLACES_MALLOC
    if (resolving) return bootAllocate(size);
#endif
    if (failThis(caller, size)) {
        errno = ENOMEM;
        return nullptr;
    }
#if VORX_TEST_REPLACES_MALLOC
    return realMalloc()(size);
#else
    return std::malloc(size);
#endif
}

}  // namespace

namespace failing_allocation {
namespace {

void arm(long n, bool onwards) {
    armed = false;
    if (shineEnd == 0) dl_iterate_phdr(findShine, nullptr);
    armingThread = std::this_thread::get_id();
    allocations = 0;
    shineBytes = 0;
    hasFailed = false;
    failedElsewhere = false;
    failingOn = onwards && n > 0;
    remaining = n > 0 ? n : -1;
    armed = true;
}

}  // namespace

void failNth(long n) { arm(n, false); }
void failFrom(long n) { arm(n, true); }

void disarm() { armed = false; }

long counted() { return allocations; }
bool failed() { return hasFailed; }
bool failedOnOtherThread() { return failedElsewhere; }
std::size_t engineBytes() { return shineBytes; }

}  // namespace failing_allocation

#if VORX_TEST_REPLACES_MALLOC
extern "C" {

// The return address has to be taken here, in the entry point: inside allocate it would point into
// this file and not at the caller.
void* malloc(std::size_t size) { return allocate(size, __builtin_return_address(0)); }

void* calloc(std::size_t count, std::size_t size) {
    if (resolving) return bootAllocate(count * size);
    if (failThis(__builtin_return_address(0), count * size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realCalloc()(count, size);
}

void* realloc(void* old, std::size_t size) {
    if (old != nullptr && inBootArena(old)) {
        void* moved = allocate(size, __builtin_return_address(0));
        if (moved != nullptr) std::memcpy(moved, old, size);  // the arena outlasts any copy
        return moved;
    }
    if (failThis(__builtin_return_address(0), size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realRealloc()(old, size);
}

void free(void* p) {
    // Arena blocks never came from the real allocator, so they must not be handed to it.
    if (p == nullptr || inBootArena(p)) return;
    realFree()(p);
}

}  // extern "C"
#endif

// operator new on top of the same, so that a sanitizer that has its own
// sees matching malloc and free.
void* operator new(std::size_t size) {
    // malloc may return null for 0 bytes, which would be taken for a failure here; operator new
    // has to return a real pointer.
    void* p = allocate(size == 0 ? 1 : size, __builtin_return_address(0));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) {
    void* p = allocate(size == 0 ? 1 : size, __builtin_return_address(0));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size == 0 ? 1 : size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size == 0 ? 1 : size, __builtin_return_address(0));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
