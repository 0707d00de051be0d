#ifndef VORX_PLATFORM_FILE_STREAMS_H
#define VORX_PLATFORM_FILE_STREAMS_H

#include <cstdint>
#include <cstdio>

namespace platform {

// std::fopen for a UTF-8 name. On Windows the name goes to the wide open
// (_wfopen) as UTF-16, in its \\?\ form when it is MAX_PATH long or
// longer, so that a name in any script and of any length opens on any
// version without the system's long-path setting.
std::FILE* openFile(const char* name, const char* mode);

// 64-bit seek and tell on a C stream: std::fseek and std::ftell take a long,
// which is 32 bits on Windows and would stop at 2 GiB. After a failed seek
// the stream is not where the caller wants it, so the result is always read.
[[nodiscard]] bool seekFile(std::FILE* file, std::int64_t offset, int origin);
std::int64_t tellFile(std::FILE* file);

// True when the stream is attached to a console (a terminal), where text
// must be flushed to be seen at once.
bool isConsole(std::FILE* file);

// True when the name leads to the very file that the stream has open (the
// same file under a link, for one); false when it names no file or another.
bool namesOpenFile(std::FILE* file, const char* name);

}  // namespace platform

#endif
