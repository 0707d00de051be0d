#include "platform/file_on_disk.h"
#include "namespaced_path.h"

#include <io.h>
#include <windows.h>

#include <cerrno>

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

bool isDirectory(const char* name) {
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

ResultCode openFileOnDisk(const char* name, FileAccess access, std::FILE** file) {
    if (isDeviceName(name) || isDirectory(name)) return kVorxNotAFileOnDisk;
    *file = std::fopen(name, access == FileAccess::read ? "rb" : "r+b");
    if (*file == nullptr) {
        if (errno == ENOMEM) return kVorxOutOfMemory;
        return access == FileAccess::read ? kVorxFileUnreadable : kVorxFileWriteFailed;
    }
    // A file system has no FIFOs here, and a pipe or a device has a name of
    // its own namespace; what was opened is looked at all the same.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(*file)))) != FILE_TYPE_DISK) {
        std::fclose(*file);
        *file = nullptr;
        return kVorxNotAFileOnDisk;
    }
    return kVorxOk;
}

}  // namespace vorx
