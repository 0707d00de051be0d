#include "console_text.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <string>

namespace platform {

namespace {

// A console's handle takes GetConsoleMode; a file's, a pipe's or NUL's
// does not.
HANDLE consoleOf(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

void writeText(std::FILE* stream, const char* text, std::size_t length) {
    const HANDLE console = consoleOf(stream);
    const int units = console == nullptr ? 0
        : MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
    if (units <= 0) {
        std::fwrite(text, 1, length, stream);
        return;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), &wide[0], units);
    // What the stream still holds goes first, to keep the order.
    std::fflush(stream);
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(units), &written, nullptr);
}

}  // namespace platform
