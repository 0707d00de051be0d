#ifndef VORX_WINDOWS_PATHS_COMMAND_LINE_SPLIT_H
#define VORX_WINDOWS_PATHS_COMMAND_LINE_SPLIT_H

#include <string>
#include <vector>

namespace windows_paths {

// A Windows command line split into the program's name and its arguments by
// the C runtime's documented rules: the name ends at the first space or tab
// outside quotes, which it drops (no escapes there);
// arguments are parted by spaces and tabs outside quotes; 2n backslashes
// before a quote give n backslashes and the quote opens or closes a quoted
// part, 2n+1 give n backslashes and a quote of the text; "" inside a
// quoted part is a quote of the text; other backslashes are themselves.
// note: plain text work, so that it is tested anywhere.
std::vector<std::wstring> splitCommandLine(const wchar_t* commandLine);

}  // namespace windows_paths

#endif
