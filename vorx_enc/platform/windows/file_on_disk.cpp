#include "platform/file_on_disk.h"
#include "namespaced_path.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "wide_name.h"

namespace vorx {
namespace {

constexpr unsigned kRetryMilliseconds = 50;

// A device, a pipe, a whole volume: its full path is in one of the
// system's namespaces.
bool isDeviceName(const char* name) {
    const auto target = windows_paths::targetOfName(name);
    return target && *target != windows_paths::NamespacedTarget::ordinaryName;
}

bool isDirectory(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// note: the C runtime's open leaves CreateFileW's error as the thread's
// last error, which tells a sharing violation from every other refusal.
std::FILE* openWaitingOutOthers(const std::wstring& name, const wchar_t* mode, BusyFileWait* wait) {
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        std::FILE* file = _wfopen(name.c_str(), mode);
        if (file != nullptr || GetLastError() != ERROR_SHARING_VIOLATION || wait->millisecondsLeft == 0) return file;
        const unsigned pause = wait->millisecondsLeft < kRetryMilliseconds ? wait->millisecondsLeft : kRetryMilliseconds;
        Sleep(pause);
        wait->millisecondsLeft -= pause;
    }
}

}  // namespace

ResultCode openFileOnDisk(const char* name, FileAccess access, BusyFileWait* wait, std::FILE** file) {
    const std::wstring wideName = windows_paths::wideFileName(name);
    if (wideName.empty()) return access == FileAccess::read ? kVorxFileUnreadable : kVorxFileWriteFailed;
    if (isDeviceName(name) || isDirectory(wideName)) return kVorxNotAFileOnDisk;
    *file = openWaitingOutOthers(wideName, access == FileAccess::read ? L"rb" : L"r+b", wait);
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
