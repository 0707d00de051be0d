#include "dynamic_library.h"

#include <windows.h>

namespace platform {

LibraryHandle loadLibrary(const char* windowsName) {
    return LoadLibraryA(windowsName);
}

LibraryProc findProc(LibraryHandle library, const char* name) {
    // note: FARPROC is a __stdcall int(*)(); gcc lets it become void(*)(void),
    // the generic proc type, without a -Wcast-function-type warning.
    return reinterpret_cast<LibraryProc>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace platform
