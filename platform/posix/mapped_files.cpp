#include "mapped_files.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// One line of /proc/self/maps: "start-end perms offset major:minor inode
// path". A layered file system (overlayfs) shows the lower file's device
// and inode there, not those that a name of it has, so the mapping's path
// is looked up too; a file's mappings come one after another, so a path
// just looked up (in *lastPath) is not looked up again.
bool mappingIs(char* line, const struct stat& named, std::string* lastPath) {
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    int pathAt = 0;
    if (std::sscanf(line, "%*s %*s %*s %x:%x %llu %n", &major, &minor, &inode, &pathAt) < 3) return false;
    if (inode == 0) return false;  // anonymous memory, the heap, a stack
    if (makedev(major, minor) == named.st_dev && inode == named.st_ino) return true;
    char* path = line + pathAt;
    path[std::strcspn(path, "\n")] = '\0';
    if (path[0] != '/' || *lastPath == path) return false;
    *lastPath = path;
    struct stat mapped = {};
    return stat(path, &mapped) == 0 && sameFile(mapped, named);
}

}  // namespace

// note: Linux lists every mapping of the process in /proc/self/maps; where
// it cannot be read, nothing is known to be mapped.
bool namesMappedFile(const char* name) {
    struct stat named = {};
    if (stat(name, &named) != 0) return false;
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) return false;
    char* line = nullptr;
    std::size_t capacity = 0;
    bool mapped = false;
    std::string lastPath;
    while (!mapped && getline(&line, &capacity, maps) >= 0) mapped = mappingIs(line, named, &lastPath);
    std::free(line);
    std::fclose(maps);
    return mapped;
}

}  // namespace platform
