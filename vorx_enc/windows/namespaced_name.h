#ifndef VORX_ENC_WINDOWS_NAMESPACED_NAME_H
#define VORX_ENC_WINDOWS_NAMESPACED_NAME_H

namespace vorx {

// Whether a full path written in the device namespace (\\.\) or the file
// namespace (\\?\) names something other than a file or folder, from its
// text alone: a pipe, a port, a disk (\\.\PhysicalDrive0), or a whole
// volume by its letter (\\.\C:, \\?\C:) or its name (\\?\Volume{...}).
// False for every other path, and for a file or folder written through
// either namespace (\\?\C:\dir\take.mp3, \\?\UNC\server\share\x).
// note: the library's own reading, kept apart from the system calls so
// that it can be tested anywhere; the program has one of its own.
bool namesNoFileOrFolder(const char* fullPath);

}  // namespace vorx

#endif
