#include "name_kind.h"
#include "namespaced_path.h"

#include <windows.h>

#include <string>

#include "wide_name.h"

namespace vorx {

namespace {

// A device, a pipe, a whole volume: its full path is in one of the
// system's namespaces. A name that the system reserves for a device (NUL,
// CON, COM1, also with a folder before it) gets a full path in the device
// namespace too.
bool isDeviceName(const char* name) {
    const std::wstring fullPath = windows_paths::fullPathName(windows_paths::wideText(name));
    return !fullPath.empty() && windows_paths::targetOfNamespacedPath(windows_paths::utf8Text(fullPath.c_str()).c_str()) !=
                                    windows_paths::NamespacedTarget::ordinaryName;
}

}  // namespace

bool isSpecialFile(const char* name) {
    if (isDeviceName(name)) return true;
    const DWORD attributes = GetFileAttributesW(windows_paths::wideFileName(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vorx
