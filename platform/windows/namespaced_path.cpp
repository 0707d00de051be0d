#include "namespaced_path.h"

#include <cctype>
#include <cstring>

namespace platform {

namespace {

bool startsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) {
            return false;
        }
    }
    return true;
}

// "C:" alone is the volume; "C:\..." (or "C:x") is something on it.
FileKind kindOfDriveName(const char* rest) {
    return rest[2] == '\0' ? FileKind::device : FileKind::none;
}

// "Volume{guid}" alone is the volume; "Volume{guid}\..." is its root
// folder or something in it.
FileKind kindOfVolumeName(const char* rest) {
    const char* end = std::strchr(rest, '}');
    return end != nullptr && end[1] != '\0' ? FileKind::none : FileKind::device;
}

}  // namespace

FileKind kindOfNamespacedPath(const char* fullPath) {
    if (std::strncmp(fullPath, "\\\\.\\", 4) != 0 && std::strncmp(fullPath, "\\\\?\\", 4) != 0) {
        return FileKind::none;
    }
    const char* rest = fullPath + 4;
    if (std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') return kindOfDriveName(rest);
    if (startsWithIgnoringCase(rest, "Volume{")) return kindOfVolumeName(rest);
    if (startsWithIgnoringCase(rest, "UNC\\")) return FileKind::none;
    if (startsWithIgnoringCase(rest, "pipe\\")) return FileKind::pipe;
    // A port, a disk, a partition, the null device: nothing that holds a
    // file by this name.
    return FileKind::device;
}

}  // namespace platform
