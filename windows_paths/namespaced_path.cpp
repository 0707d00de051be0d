#include "namespaced_path.h"

#include <cctype>
#include <cstring>

namespace windows_paths {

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
NamespacedTarget targetOfDriveName(const char* rest) {
    return rest[2] == '\0' ? NamespacedTarget::device : NamespacedTarget::ordinaryName;
}

// "Volume{guid}" alone is the volume; "Volume{guid}\..." is its root
// folder or something in it.
NamespacedTarget targetOfVolumeName(const char* rest) {
    const char* end = std::strchr(rest, '}');
    return end != nullptr && end[1] != '\0' ? NamespacedTarget::ordinaryName : NamespacedTarget::device;
}

}  // namespace

NamespacedTarget targetOfNamespacedPath(const char* fullPath) {
    if (std::strncmp(fullPath, "\\\\.\\", 4) != 0 && std::strncmp(fullPath, "\\\\?\\", 4) != 0) {
        return NamespacedTarget::ordinaryName;
    }
    const char* rest = fullPath + 4;
    if (std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') return targetOfDriveName(rest);
    if (startsWithIgnoringCase(rest, "Volume{")) return targetOfVolumeName(rest);
    if (startsWithIgnoringCase(rest, "UNC\\")) return NamespacedTarget::ordinaryName;
    if (startsWithIgnoringCase(rest, "pipe\\")) return NamespacedTarget::pipe;
    // A port, a disk, a partition, the null device: nothing that holds a
    // file by this name.
    return NamespacedTarget::device;
}

}  // namespace windows_paths
