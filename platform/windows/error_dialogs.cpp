#include "error_dialogs.h"

#include <windows.h>

namespace platform {

// note: the error mode is the process's and is inherited; the parent's
// flags (SEM_NOGPFAULTERRORBOX from a test harness, say) are added to, not
// replaced. Set once, before any library is loaded, since it belongs to
// the whole process rather than to each load.
void turnOffErrorDialogs() {
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace platform
