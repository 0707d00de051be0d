#ifndef VORX_WINDOWS_PATHS_WIDE_NAME_H
#define VORX_WINDOWS_PATHS_WIDE_NAME_H

#include <optional>
#include <string>

#include "namespaced_path.h"

namespace windows_paths {

// Names cross into Windows as UTF-16 and come back as UTF-8, the text the
// program and the library keep them in, so that no code page stands between
// a name and its file (the A-functions take only the process's code page
// and at most MAX_PATH characters). Text that is not UTF-8 is read in the
// process's ANSI code page, as the A-functions would read it. Empty for a
// name that does not convert.
std::wstring wideText(const char* utf8);
std::string utf8Text(const wchar_t* wide);

// The UTF-16 name to open a file by: its full path in the \\?\ form when
// that is MAX_PATH long or longer (long_path_form.h), the name as it is
// otherwise. Empty when it cannot be converted.
std::wstring wideFileName(const char* utf8);

// GetFullPathNameW's full path, however long; empty on failure.
std::wstring fullPathName(const std::wstring& name);

// What a name leads to by its full path: a device, a pipe or an ordinary
// name (namespaced_path.h). A name that the system reserves for a device
// (NUL, CON, COM1, also with a folder before it) gets a full path in the
// device namespace too. Nothing when the name has no full path.
std::optional<NamespacedTarget> targetOfName(const char* utf8);

}  // namespace windows_paths

#endif
