#include "name_kind.h"

#include <string.h>
#include <windows.h>

namespace vorx {

namespace {

// A name in the device namespace (\\.\COM1, \\.\pipe\x) or one that the
// system reserves for a device (NUL, CON, COM1, also with a folder before
// it) has a full path beginning with \\.\ -- unless a drive follows, which
// is a path to an ordinary file written through that namespace.
bool isDeviceName(const char* name) {
    char fullPath[MAX_PATH];
    const DWORD length = GetFullPathNameA(name, MAX_PATH, fullPath, nullptr);
    if (length < 4 || length >= MAX_PATH || strncmp(fullPath, "\\\\.\\", 4) != 0) return false;
    const char* rest = fullPath + 4;
    return !(rest[0] != '\0' && rest[1] == ':');
}

}  // namespace

bool isSpecialFile(const char* name) {
    if (isDeviceName(name)) return true;
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vorx
