// One thread makes the process's first beInitStream while another forks:
// the first is held inside every function-local static that the library
// builds on the way (this executable's __cxa_guard_acquire stands in for
// the C++ runtime's), and the fork happens there. The child's own
// beInitStream must return, with a stream or a code, and not wait for a
// static that a thread it does not have was building. Exits with 0 when
// it did and the parent's stream opened too; 1 when the child hung or
// died; 2 when either open answered a code the header does not document.

#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "child_process.h"
#include "fixed_stream_settings.h"
#include "vorx_enc/vorx_enc.h"

namespace {

using GuardAcquire = int (*)(std::uint64_t*);

std::atomic<GuardAcquire> realAcquire{nullptr};
thread_local bool opening = false;  // on the thread of the first open
std::atomic<bool> held{false};
std::atomic<bool> forked{false};
std::atomic<bool> openReturned{false};

void waitFor(const std::atomic<bool>& flag) {
    while (!flag.load()) sched_yield();
}

bool documented(ResultCode result) { return result <= kVorxStreamForked; }

ResultCode openStream() {
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t chunk = 0, bufferSize = 0;
    StreamHandle handle = 0;
    return beInitStream(&settings, &chunk, &bufferSize, &handle);
}

}  // namespace

// A static being built on the opening thread stays "being built" until the
// process has forked.
extern "C" int __cxa_guard_acquire(std::uint64_t* guard) {
    if (realAcquire.load() == nullptr) {
        realAcquire.store(reinterpret_cast<GuardAcquire>(dlsym(RTLD_NEXT, "__cxa_guard_acquire")));
    }
    const int mustBuild = realAcquire.load()(guard);
    if (mustBuild != 0 && opening && !forked.load()) {
        held.store(true);
        waitFor(forked);
    }
    return mustBuild;
}

int main() {
    ResultCode parentResult = 0;
    std::thread first([&] {
        opening = true;
        parentResult = openStream();
        opening = false;
        openReturned.store(true);
    });
    // Inside a static of the first open if it builds one, else after it.
    while (!held.load() && !openReturned.load()) sched_yield();
    const bool inside = held.load();
    std::printf("forking %s\n", inside ? "inside a static being built" : "after the first open");
    std::fflush(stdout);
    // An open that is over leaves its thread nothing to do but end, and a
    // thread ending frees memory: it is joined first, so that no allocator
    // lock (a sanitizer's does not watch forks) is held at the fork.
    if (!inside) first.join();
    const pid_t child = fork();
    if (child == 0) {
        const ResultCode result = openStream();
        std::_Exit(documented(result) ? 0 : 2);
    }
    forked.store(true);
    if (inside) first.join();
    if (child < 0) return 3;
    const ChildEnd end = awaitChild(child, 20);
    std::printf("the child %s; the parent's open answered %u\n", describe(end).c_str(), parentResult);
    if (!end.exited) return 1;
    if (end.status != 0 || parentResult != kVorxOk) return 2;
    return 0;
}
