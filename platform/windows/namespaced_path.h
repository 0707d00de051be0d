#ifndef VORX_PLATFORM_WINDOWS_NAMESPACED_PATH_H
#define VORX_PLATFORM_WINDOWS_NAMESPACED_PATH_H

#include "file_kind.h"

namespace platform {

// What a full path written in the device namespace (\\.\) or the file
// namespace (\\?\) names, from its text alone: a pipe (\\.\pipe\x), or a
// device -- a port, a disk (\\.\PhysicalDrive0), or a whole volume, by its
// letter (\\.\C:, \\?\C:) or its name (\\?\Volume{...}). none for every
// other path, and for a file or folder written through either namespace
// (\\?\C:\dir\take.wav, the long-path form; \\?\UNC\server\share\x).
// note: kept apart from the system calls so that it can be tested
// anywhere.
FileKind kindOfNamespacedPath(const char* fullPath);

}  // namespace platform

#endif
