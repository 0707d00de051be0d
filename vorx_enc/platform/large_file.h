#ifndef VORX_ENC_LARGE_FILE_H
#define VORX_ENC_LARGE_FILE_H

#include <cstdint>
#include <cstdio>

// Positions in files of 4 GiB and more, which fseek's long cannot hold on
// every platform. One source per platform.
namespace vorx {

[[nodiscard]] bool seekTo(std::FILE* file, std::uint64_t offset);
// Leaves the position at the end.
[[nodiscard]] bool fileLength(std::FILE* file, std::uint64_t* length);

}  // namespace vorx

#endif
