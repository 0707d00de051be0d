#include "program_arguments.h"

#include <windows.h>

#include "command_line_split.h"
#include "wide_name.h"

namespace platform {

std::vector<std::string> programArguments(int, char**) {
    std::vector<std::string> arguments;
    for (const std::wstring& argument : windows_paths::splitCommandLine(GetCommandLineW())) {
        arguments.push_back(windows_paths::utf8Text(argument.c_str()));
    }
    return arguments;
}

}  // namespace platform
