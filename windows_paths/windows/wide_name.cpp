#include "wide_name.h"

#include <windows.h>

#include "long_path_form.h"

namespace windows_paths {

std::wstring wideText(const char* utf8) {
    // A program of others may hand the library a name in its ANSI code
    // page, as the A-functions take it: what is not UTF-8 is read so.
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int units = MultiByteToWideChar(codePage, flags, utf8, -1, nullptr, 0);
    if (units <= 0) {
        codePage = CP_ACP;
        flags = 0;
        units = MultiByteToWideChar(codePage, flags, utf8, -1, nullptr, 0);
    }
    if (units <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(codePage, flags, utf8, -1, &wide[0], units);
    wide.resize(static_cast<std::size_t>(units - 1));
    return wide;
}

std::string utf8Text(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], bytes, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(bytes - 1));
    return utf8;
}

std::wstring fullPathName(const std::wstring& name) {
    // The length it asks for can change if the working directory does
    // between the two calls, so it is asked until the path fits.
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        if (length == 0) return std::wstring();
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, L'\0');
    }
}

std::wstring wideFileName(const char* utf8) {
    const std::wstring wide = wideText(utf8);
    if (wide.empty()) return wide;
    // A short name in a deep folder is as long as its full path.
    const std::wstring full = fullPathName(wide);
    return full.size() < MAX_PATH ? wide : longPathForm(full);
}

std::optional<NamespacedTarget> targetOfName(const char* utf8) {
    const std::wstring fullPath = fullPathName(wideText(utf8));
    if (fullPath.empty()) return std::nullopt;
    return targetOfNamespacedPath(utf8Text(fullPath.c_str()).c_str());
}

}  // namespace windows_paths
