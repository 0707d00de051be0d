#include "file_kind.h"

#include <io.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

namespace platform {

namespace {

FileKind kindOfHandle(HANDLE handle) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK: return FileKind::regular;
        case FILE_TYPE_PIPE: return FileKind::pipe;
        case FILE_TYPE_CHAR: return FileKind::device;
        default: return FileKind::other;
    }
}

// A name in the device namespace (\\.\COM1, \\.\pipe\x) or one that the
// system reserves for a device (NUL, CON, COM1, also with a folder before
// it) has a full path beginning with \\.\ -- unless a drive follows, which
// is a path to an ordinary file written through that namespace.
FileKind kindOfDeviceName(const char* name) {
    char fullPath[MAX_PATH];
    const DWORD length = GetFullPathNameA(name, MAX_PATH, fullPath, nullptr);
    if (length < 4 || length >= MAX_PATH || strncmp(fullPath, "\\\\.\\", 4) != 0) return FileKind::none;
    const char* rest = fullPath + 4;
    if (rest[0] != '\0' && rest[1] == ':') return FileKind::none;
    return _strnicmp(rest, "pipe\\", 5) == 0 ? FileKind::pipe : FileKind::device;
}

}  // namespace

FileKind kindOfName(const char* name) {
    const FileKind device = kindOfDeviceName(name);
    if (device != FileKind::none) return device;
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::none;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory : FileKind::regular;
}

FileKind kindOfOpenFile(std::FILE* file) {
    const int descriptor = _fileno(file);
    if (descriptor < 0) return FileKind::none;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) return FileKind::none;
    return kindOfHandle(handle);
}

}  // namespace platform
