#include "pipeline/worker_count.h"

#include <windows.h>

namespace vorx {

// The processors of this process's affinity mask (within its processor
// group). Job objects' CPU rate limits are not looked for.
unsigned usableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
}

}  // namespace vorx
