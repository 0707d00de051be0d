#include "windows/namespaced_name.h"

#include <cctype>
#include <cstring>

namespace vorx {

namespace {

bool startsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool namesNoFileOrFolder(const char* fullPath) {
    if (std::strncmp(fullPath, "\\\\.\\", 4) != 0 && std::strncmp(fullPath, "\\\\?\\", 4) != 0) return false;
    const char* rest = fullPath + 4;
    // "C:" alone is the volume; "C:\..." is something on it.
    if (std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') return rest[2] == '\0';
    // "Volume{guid}" alone is the volume; "Volume{guid}\..." is in it.
    if (startsWithIgnoringCase(rest, "Volume{")) {
        const char* end = std::strchr(rest, '}');
        return end == nullptr || end[1] == '\0';
    }
    return !startsWithIgnoringCase(rest, "UNC\\");
}

}  // namespace vorx
