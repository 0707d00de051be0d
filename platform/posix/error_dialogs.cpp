#include "error_dialogs.h"

namespace platform {

// No dialog here: a failed dlopen just returns null.
void turnOffErrorDialogs() {}

}  // namespace platform
