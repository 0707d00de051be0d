#ifndef VORX_PLATFORM_DYNAMIC_LIBRARY_H
#define VORX_PLATFORM_DYNAMIC_LIBRARY_H

namespace platform {

// An opaque module handle; null means "not loaded".
using LibraryHandle = void*;
// The generic type of a looked-up entry point; cast it to the real type
// before calling.
using LibraryProc = void (*)(void);

// Loads a library given by a Windows-style name ("x.dll" or a relative path
// with backslashes). Null if it cannot be loaded. A loaded library is never
// unloaded, so the handle stays valid until the process ends.
LibraryHandle loadLibrary(const char* windowsName);

// The library's export of that name, or null if it has none.
LibraryProc findProc(LibraryHandle library, const char* name);

}  // namespace platform

#endif
