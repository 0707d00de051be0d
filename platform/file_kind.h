#ifndef VORX_PLATFORM_FILE_KIND_H
#define VORX_PLATFORM_FILE_KIND_H

#include <cstdio>

namespace platform {

enum class FileKind {
    none,       // nothing by that name, or nothing the system describes
    regular,    // a file on a disk: it has a length and seeks
    directory,
    pipe,       // a FIFO, a pipe or a socket: read once, in order
    device,     // a terminal, the null device, a disk or a port as a whole
    other,
};

// What the name leads to, found without opening it: opening a FIFO waits
// for its other end, and opening a device may block or act on it.
FileKind kindOfName(const char* name);

// What an open stream reads or writes.
FileKind kindOfOpenFile(std::FILE* file);

// A FIFO, a device or a directory: nothing whose bytes can be read back
// and rewritten by name.
inline bool isSpecialFile(FileKind kind) {
    return kind != FileKind::none && kind != FileKind::regular;
}

}  // namespace platform

#endif
