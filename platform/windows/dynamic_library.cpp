#include "dynamic_library.h"

#include <windows.h>

namespace platform {

LibraryHandle loadLibrary(const char* windowsName) {
    // A damaged or foreign DLL, or a drive without a medium on the search
    // path, would otherwise open a modal message box, and an unattended run
    // would wait on it instead of getting null back.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return LoadLibraryA(windowsName);
}

LibraryProc findProc(LibraryHandle library, const char* name) {
    // note: FARPROC is a __stdcall int(*)(); gcc lets it become void(*)(void),
    // the generic proc type, without a -Wcast-function-type warning.
    return reinterpret_cast<LibraryProc>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace platform
