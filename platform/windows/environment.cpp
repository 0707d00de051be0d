#include "environment.h"

#include <cstdlib>
#include <string>

namespace platform {

// note: "NAME=" removes the variable from the C runtime's own copy of the
// environment, which is the one its getenv reads.
void removeEnvironmentVariable(const char* name) { _putenv((std::string(name) + "=").c_str()); }

}  // namespace platform
