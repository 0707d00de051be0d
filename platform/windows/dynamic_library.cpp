#include "dynamic_library.h"

#include <windows.h>

namespace platform {

// note: a damaged or foreign DLL gives null rather than a dialog because
// the program turned the dialogs off at start-up (error_dialogs.h).
LibraryHandle loadLibrary(const char* windowsName) {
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
