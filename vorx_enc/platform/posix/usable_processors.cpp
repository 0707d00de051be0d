#include "pipeline/worker_count.h"

#include <sched.h>

#include <cstdio>

namespace vorx {
namespace {

// The quota of this process's own cgroup (version 2), read from the
// unified hierarchy where it is mounted; 0 where there is none. A nested
// cgroup's quota that a parent restricts further is not looked for.
unsigned cgroupProcessors() {
    std::FILE* file = std::fopen("/sys/fs/cgroup/cpu.max", "r");
    if (file == nullptr) return 0;
    char text[64] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    return read ? processorsOfCpuMax(text) : 0;
}

}  // namespace

unsigned usableProcessors() {
    unsigned processors = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) processors = static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned quota = cgroupProcessors();
    if (quota != 0 && (processors == 0 || quota < processors)) processors = quota;
    return processors;
}

}  // namespace vorx
