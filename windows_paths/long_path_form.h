#ifndef VORX_WINDOWS_PATHS_LONG_PATH_FORM_H
#define VORX_WINDOWS_PATHS_LONG_PATH_FORM_H

#include <string>

namespace windows_paths {

// The name that the wide file functions take for a full path: the path
// itself when it is shorter than MAX_PATH (260) or already in a namespace
// (\\?\, \\.\), else its \\?\ form (\\?\C:\..., \\?\UNC\server\share\...),
// which they take at any length without the system's long-path setting.
// The full path must be normalized already (GetFullPathNameW's), since
// the \\?\ form is passed on unparsed.
std::wstring longPathForm(const std::wstring& fullPath);

}  // namespace windows_paths

#endif
