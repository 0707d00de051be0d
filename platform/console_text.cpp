#include "console_text.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace platform {

void printText(std::FILE* stream, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(&text[0], text.size(), format, again);
        writeText(stream, text.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
}

}  // namespace platform
