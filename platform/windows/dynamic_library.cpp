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

// note: Windows itself keeps a loaded image from being opened for writing
// (a sharing violation), so creating the output under the library's name
// already fails with the program's own message; asking the loader for the
// image's path would add an import for no change in behaviour.
bool namesLibraryFile(LibraryProc, const char*) {
    return false;
}

}  // namespace platform
