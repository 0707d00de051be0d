#include "named_file.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include "wide_name.h"

namespace vorx {

namespace {

constexpr unsigned kRetryMilliseconds = 50;

}  // namespace

// note: the C runtime's open leaves CreateFileW's error as the thread's
// last error, which tells a sharing violation from every other refusal.
std::FILE* openNamedFile(const char* name, const char* mode, BusyFileWait* wait) {
    const std::wstring wideName = windows_paths::wideFileName(name);
    const std::wstring wideMode = windows_paths::wideText(mode);
    if (wideName.empty() || wideMode.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        std::FILE* file = _wfopen(wideName.c_str(), wideMode.c_str());
        if (file != nullptr || GetLastError() != ERROR_SHARING_VIOLATION || wait->millisecondsLeft == 0) {
            return file;
        }
        const unsigned pause = wait->millisecondsLeft < kRetryMilliseconds ? wait->millisecondsLeft : kRetryMilliseconds;
        Sleep(pause);
        wait->millisecondsLeft -= pause;
    }
}

}  // namespace vorx
