#include "console_text.h"

namespace platform {

// A terminal takes UTF-8 as it is.
void writeText(std::FILE* stream, const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stream);
}

}  // namespace platform
