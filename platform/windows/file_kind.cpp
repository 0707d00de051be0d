#include "file_kind.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <optional>

#include "namespaced_path.h"
#include "wide_name.h"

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

// A name in either namespace (\\.\COM1, \\?\C:) or one that the system
// reserves for a device is told by its full path.
FileKind kindOfDeviceName(const char* name) {
    using windows_paths::NamespacedTarget;
    const std::optional<NamespacedTarget> target = windows_paths::targetOfName(name);
    if (!target) return FileKind::none;
    switch (*target) {
        case NamespacedTarget::device: return FileKind::device;
        case NamespacedTarget::pipe: return FileKind::pipe;
        case NamespacedTarget::ordinaryName: break;
    }
    return FileKind::none;
}

}  // namespace

FileKind kindOfName(const char* name) {
    const FileKind device = kindOfDeviceName(name);
    if (device != FileKind::none) return device;
    const DWORD attributes = GetFileAttributesW(windows_paths::wideFileName(name).c_str());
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
