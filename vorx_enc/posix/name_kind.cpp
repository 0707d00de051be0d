/*
 * Classifies a name by stat, which follows symbolic links to their target.
 */
#include "name_kind.h"

#include <sys/stat.h>

namespace vorx {

bool isSpecialFile(const char* name) {
    struct stat status = {};
    if (stat(name, &status) != 0) return false;
    return !S_ISREG(status.st_mode);
}

}  // namespace vorx
