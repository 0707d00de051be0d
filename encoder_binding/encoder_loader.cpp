#include <cstdio>

#include "dynamic_library.h"
#include "encoder_entry_points.h"

EncoderEntryPoints encoderEntryPoints = {};

namespace {

// The library is tried by its bare name first, then at the fixed place
// relative to the working directory where a build of ours puts it.
constexpr const char* kLibraryName = "vorx_enc.dll";
constexpr const char* kLibraryFallbackPath = "..\\..\\output\\vorx_enc.dll";

template <typename EntryPoint>
void lookUp(platform::LibraryHandle library, const char* name, EntryPoint& slot) {
    // note: the generic proc type is void(*)(void), which gcc lets us cast
    // to any other function pointer type without a warning.
    slot = reinterpret_cast<EntryPoint>(platform::findProc(library, name));
}

bool hasRequiredEntryPoints() {
    bool complete = true;
#define VORX_CHECK_SLOT(name, required) \
    if (required && encoderEntryPoints.name == nullptr) complete = false;
    VORX_ENC_ENTRY_POINTS(VORX_CHECK_SLOT)
#undef VORX_CHECK_SLOT
    return complete;
}

}  // namespace

bool bindEncoderLibrary() {
    platform::LibraryHandle library = platform::loadLibrary(kLibraryName);
    if (library == nullptr) library = platform::loadLibrary(kLibraryFallbackPath);
    if (library == nullptr) {
        std::fputs("Error loading vorx_enc.DLL", stderr);
        return false;
    }

    // All seven are looked up before any is tested. The library stays
    // loaded for the rest of the process, whatever happens next.
#define VORX_LOOK_UP_SLOT(name, required) lookUp(library, #name, encoderEntryPoints.name);
    VORX_ENC_ENTRY_POINTS(VORX_LOOK_UP_SLOT)
#undef VORX_LOOK_UP_SLOT

    if (!hasRequiredEntryPoints()) {
        std::fputs("Unable to get VORX interfaces", stdout);
        return false;
    }
    return true;
}
