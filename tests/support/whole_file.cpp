/*
 * Reads and writes whole files in binary mode, so that no line ends are translated.
 */
#include "whole_file.h"

#include <fstream>
#include <sstream>

std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still shows in fail() below.
    file.close();
    return !file.fail();
}
