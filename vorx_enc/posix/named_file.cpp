#include "named_file.h"

namespace vorx {

// No POSIX system keeps a program from opening a file that another holds.
std::FILE* openNamedFile(const char* name, const char* mode, BusyFileWait*) {
    return std::fopen(name, mode);
}

}  // namespace vorx
