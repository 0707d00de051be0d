/*
 * Positions files through off_t and reports each failure as false.
 */
#include "platform/large_file.h"

#include <sys/types.h>

#include <cstdint>

namespace vorx {

bool seekTo(std::FILE* file, std::uint64_t offset) {
    // Beyond this the signed cast could turn negative.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool fileLength(std::FILE* file, std::uint64_t* length) {
    if (fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
    // Cast unsigned, ftello's -1 would become an enormous length.
    if (end < 0) return false;
    *length = static_cast<std::uint64_t>(end);
    return true;
}

}  // namespace vorx
