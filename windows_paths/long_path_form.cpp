/*
 * Prefixes a path only when its length calls for it. Namespace names are tested before network
 * names, since both start with two backslashes.
 */
#include "long_path_form.h"

namespace windows_paths {

namespace {

// Counts the terminating null, which size() leaves out: 259 characters still fit.
constexpr std::size_t kMaxPath = 260;

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

}  // namespace

std::wstring longPathForm(const std::wstring& fullPath) {
    if (fullPath.size() < kMaxPath || startsWith(fullPath, L"\\\\?\\") || startsWith(fullPath, L"\\\\.\\")) {
        return fullPath;
    }
    if (startsWith(fullPath, L"\\\\")) return L"\\\\?\\UNC\\" + fullPath.substr(2);
    return L"\\\\?\\" + fullPath;
}

}  // namespace windows_paths
