#include "command_line_split.h"

namespace windows_paths {

namespace {

bool isBlank(wchar_t character) { return character == L' ' || character == L'\t'; }

// The program's name, which takes no escapes: each quote opens or closes a
// quoted part and is dropped, and the name runs on to a blank outside them
// ("C:\Program Files"\x.exe is one name).
const wchar_t* readProgramName(const wchar_t* at, std::vector<std::wstring>* arguments) {
    std::wstring name;
    bool quoted = false;
    for (; *at != L'\0' && (quoted || !isBlank(*at)); ++at) {
        if (*at == L'"') {
            quoted = !quoted;
        } else {
            name += *at;
        }
    }
    arguments->push_back(name);
    return at;
}

// One argument from at, which is no blank; returns where it ended.
const wchar_t* readArgument(const wchar_t* at, std::wstring* argument) {
    bool quoted = false;
    while (*at != L'\0' && (quoted || !isBlank(*at))) {
        std::size_t backslashes = 0;
        for (; *at == L'\\'; ++at) ++backslashes;
        if (*at != L'"') {
            argument->append(backslashes, L'\\');
            if (*at != L'\0' && (quoted || !isBlank(*at))) *argument += *at++;
            continue;
        }
        argument->append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
            *argument += L'"';
        } else if (quoted && at[1] == L'"') {
            *argument += L'"';
            ++at;
        } else {
            quoted = !quoted;
        }
        ++at;
    }
    return at;
}

}  // namespace

std::vector<std::wstring> splitCommandLine(const wchar_t* commandLine) {
    std::vector<std::wstring> arguments;
    if (commandLine == nullptr) return arguments;
    const wchar_t* at = readProgramName(commandLine, &arguments);
    for (;;) {
        while (isBlank(*at)) ++at;
        if (*at == L'\0') return arguments;
        std::wstring argument;
        at = readArgument(at, &argument);
        arguments.push_back(argument);
    }
}

}  // namespace windows_paths
