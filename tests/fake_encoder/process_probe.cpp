#include "process_probe.h"

#include <filesystem>
#include <system_error>

namespace fake_encoder {

namespace fs = std::filesystem;

// note: /proc/self/fd lists one symbolic link per open descriptor where
// there is a /proc (Linux); elsewhere the directory does not open and the
// answer is "unknown".
int openDescriptorsOn(const std::string& fileName) {
    std::error_code error;
    const fs::path target = fs::weakly_canonical(fs::absolute(fileName, error), error);
    if (error) return -1;
    fs::directory_iterator entries("/proc/self/fd", error);
    if (error) return -1;
    int count = 0;
    for (const fs::directory_entry& entry : entries) {
        std::error_code linkError;
        const fs::path linked = fs::read_symlink(entry.path(), linkError);
        if (!linkError && linked == target) ++count;
    }
    return count;
}

long long fileSizeOnDisk(const std::string& fileName) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(fileName, error);
    return error ? -1 : static_cast<long long>(size);
}

}  // namespace fake_encoder
