#ifndef VORX_PLATFORM_PROCESSOR_COUNT_H
#define VORX_PLATFORM_PROCESSOR_COUNT_H

namespace platform {

// The processors this process may run on (its affinity, not the machine's
// count); at least 1.
unsigned usableProcessorCount();

}  // namespace platform

#endif
