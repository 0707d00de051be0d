#ifndef VORX_PLATFORM_ERROR_DIALOGS_H
#define VORX_PLATFORM_ERROR_DIALOGS_H

namespace platform {

// Has the system answer a damaged or foreign library, or a drive without
// its medium, with an error code instead of a dialog that would wait for
// someone to close it. Once, at start-up; what the parent process chose
// is kept.
void turnOffErrorDialogs();

}  // namespace platform

#endif
