#include "version_banner.h"

#include <cstdio>

#include "encoder_entry_points.h"

void printVersionBanner() {
    // Zeroed first, so a library that leaves it untouched shows 0.00 and 0/0/0.
    LibraryVersionInfo info = {};
    encoderEntryPoints.beVersion(&info);

    // The precision keeps the read inside the record should the library
    // leave the homepage text without its NUL.
    std::printf(
        "vorx_enc.dll version %u.%02u (%u/%u/%u)\n"
        "vorx_enc Engine %u.%02u\n"
        "vorx_enc homepage at %.*s\n\n",
        unsigned{info.libraryMajor}, unsigned{info.libraryMinor}, unsigned{info.day},
        unsigned{info.month}, unsigned{info.year}, unsigned{info.engineMajor},
        unsigned{info.engineMinor}, static_cast<int>(sizeof info.homepage), info.homepage);
}
