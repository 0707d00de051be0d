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

// True when the name leads to the file that the loaded library holding this
// entry point was mapped from (under a link, for one). Writing that file
// would change the program's own code while it runs.
bool namesLibraryFile(LibraryProc entry, const char* name);

}  // namespace platform

#endif
