#ifndef VORX_PLATFORM_ENVIRONMENT_H
#define VORX_PLATFORM_ENVIRONMENT_H

namespace platform {

// Takes the variable out of this process's environment as the C library's
// getenv sees it. Only before any thread starts: nothing guards the
// environment against a reader beside the change.
void removeEnvironmentVariable(const char* name);

}  // namespace platform

#endif
