#include "dynamic_library.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace platform {

namespace {

#if defined(__APPLE__)
constexpr const char* kSharedLibrarySuffix = ".dylib";
#else
constexpr const char* kSharedLibrarySuffix = ".so";
#endif

bool endsWithDll(const std::string& name) {
    if (name.size() < 4) return false;
    const char* tail = name.c_str() + name.size() - 4;
    // Windows names are case-insensitive; ".DLL" means the same as ".dll".
    return strncasecmp(tail, ".dll", 4) == 0;
}

// "..\..\output\vorx_enc.dll" -> "../../output/vorx_enc.so". A name without
// a separator stays bare, so dlopen searches for it the way the dynamic
// linker does (run path, LD_LIBRARY_PATH, system directories).
std::string nativeName(const char* windowsName) {
    std::string name(windowsName);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (endsWithDll(name)) {
        name.replace(name.size() - 4, 4, kSharedLibrarySuffix);
    }
    return name;
}

}  // namespace

LibraryHandle loadLibrary(const char* windowsName) {
    return dlopen(nativeName(windowsName).c_str(), RTLD_NOW | RTLD_LOCAL);
}

LibraryProc findProc(LibraryHandle library, const char* name) {
    void* address = dlsym(library, name);
    LibraryProc proc;
    static_assert(sizeof proc == sizeof address, "function and data pointers differ in size");
    // dlsym hands back an object pointer; copying the bits is the portable way
    // to turn it into a function pointer.
    std::memcpy(&proc, &address, sizeof proc);
    return proc;
}

}  // namespace platform
