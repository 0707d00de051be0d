#ifndef VORX_PLATFORM_CONSOLE_TEXT_H
#define VORX_PLATFORM_CONSOLE_TEXT_H

#include <cstddef>
#include <cstdio>

namespace platform {

// Writes UTF-8 text to standard output or standard error. On a Windows
// console it goes as the characters it holds (WriteConsoleW), which the
// console shows whatever its own code page; to a file or a pipe, and on
// POSIX, its bytes go through the stream unchanged. Nothing of the
// console's is changed, so there is nothing to restore at the end.
void writeText(std::FILE* stream, const char* text, std::size_t length);

// printf's formatting, then writeText.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void printText(std::FILE* stream, const char* format, ...);

}  // namespace platform

#endif
