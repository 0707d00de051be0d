#include "environment.h"

#include <cstdlib>

namespace platform {

void removeEnvironmentVariable(const char* name) { ::unsetenv(name); }

}  // namespace platform
