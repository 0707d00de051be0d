#include "dynamic_library.h"

#include <windows.h>

namespace platform {

LibraryHandle loadLibrary(const char* windowsName) {
    return LoadLibraryA(windowsName);
}

LibraryProc findProc(LibraryHandle library, const char* name) {
    // note: going through FARPROC -> LibraryProc keeps -Wcast-function-type quiet.
    return reinterpret_cast<LibraryProc>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(static_cast<HMODULE>(library), name)));
}

}  // namespace platform
