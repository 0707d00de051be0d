#include "platform/library_pin.h"

#include <windows.h>

namespace vorx {

namespace {

// Any address inside the module names it.
const char anchor = 0;

}  // namespace

// Pinned, FreeLibrary() leaves the module mapped, and never runs its
// detach under the loader lock while its workers run.
bool keepLibraryLoaded() {
    HMODULE self = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(&anchor), &self) != 0;
}

}  // namespace vorx
