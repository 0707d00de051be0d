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

}  // namespace platform
