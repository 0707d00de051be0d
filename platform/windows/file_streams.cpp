#include "file_streams.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "file_kind.h"
#include "wide_name.h"

namespace platform {

std::FILE* openFile(const char* name, const char* mode) {
    const std::wstring wideName = windows_paths::wideFileName(name);
    if (wideName.empty()) return nullptr;
    return _wfopen(wideName.c_str(), windows_paths::wideText(mode).c_str());
}

bool seekFile(std::FILE* file, std::int64_t offset, int origin) {
    return _fseeki64(file, offset, origin) == 0;
}

std::int64_t tellFile(std::FILE* file) {
    return _ftelli64(file);
}

bool isConsole(std::FILE* file) {
    return _isatty(_fileno(file)) != 0;
}

// A file is the same when its volume and its index on that volume are.
// note: a device's or a pipe's name is never opened to compare: opening a
// pipe by name connects to it, and opening a port may act on it.
bool namesOpenFile(std::FILE* file, const char* name) {
    const FileKind kind = kindOfName(name);
    if (kind == FileKind::device || kind == FileKind::pipe) return false;
    const HANDLE open = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    const HANDLE named = CreateFileW(windows_paths::wideFileName(name).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION openInfo = {};
    BY_HANDLE_FILE_INFORMATION namedInfo = {};
    const bool same = GetFileInformationByHandle(open, &openInfo) != 0 &&
                      GetFileInformationByHandle(named, &namedInfo) != 0 &&
                      openInfo.dwVolumeSerialNumber == namedInfo.dwVolumeSerialNumber &&
                      openInfo.nFileIndexHigh == namedInfo.nFileIndexHigh &&
                      openInfo.nFileIndexLow == namedInfo.nFileIndexLow;
    CloseHandle(named);
    return same;
}

}  // namespace platform
