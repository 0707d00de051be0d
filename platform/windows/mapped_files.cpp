#include "mapped_files.h"

namespace platform {

// note: Windows itself refuses to open a file for writing while it is
// mapped as an image (the program's, every DLL's) or as a view of a file
// mapping, so creating the output under such a name already fails, with
// the program's own message; nothing needs to be looked up first.
bool namesMappedFile(const char*) { return false; }

}  // namespace platform
