#include "name_kind.h"
#include "namespaced_path.h"

#include <windows.h>

namespace vorx {

namespace {

// A device, a pipe, a whole volume: its full path is in one of the
// system's namespaces. A name that the system reserves for a device (NUL,
// CON, COM1, also with a folder before it) gets a full path in the device
// namespace too.
bool isDeviceName(const char* name) {
    char fullPath[MAX_PATH];
    const DWORD length = GetFullPathNameA(name, MAX_PATH, fullPath, nullptr);
    return length > 0 && length < MAX_PATH &&
           windows_paths::targetOfNamespacedPath(fullPath) != windows_paths::NamespacedTarget::ordinaryName;
}

}  // namespace

bool isSpecialFile(const char* name) {
    if (isDeviceName(name)) return true;
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vorx
