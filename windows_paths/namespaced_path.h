#ifndef VORX_WINDOWS_PATHS_NAMESPACED_PATH_H
#define VORX_WINDOWS_PATHS_NAMESPACED_PATH_H

namespace windows_paths {

enum class NamespacedTarget {
    ordinaryName,  // a file or folder, or nothing the text alone can tell
    device,
    pipe,
};

// What a full path written in the device namespace (\\.\) or the file
// namespace (\\?\) names, from its text alone: a pipe (\\.\pipe\x), or a
// device -- a port, a disk (\\.\PhysicalDrive0), or a whole volume, by its
// letter (\\.\C:, \\?\C:) or its name (\\?\Volume{...}). ordinaryName for
// every other path, and for a file or folder written through either
// namespace (\\?\C:\dir\take.wav, the long-path form; \\?\UNC\server\share\x).
// note: kept apart from the system calls so that it can be tested anywhere,
// and in a folder of its own so that the program and the encoder library,
// which share no code, read these names by the same rules.
NamespacedTarget targetOfNamespacedPath(const char* fullPath);

}  // namespace windows_paths

#endif
