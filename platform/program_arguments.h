#ifndef VORX_PLATFORM_PROGRAM_ARGUMENTS_H
#define VORX_PLATFORM_PROGRAM_ARGUMENTS_H

#include <string>
#include <vector>

namespace platform {

// The program's name and its arguments, as UTF-8. On Windows they are read
// from the UTF-16 command line (GetCommandLineW), split by the C runtime's
// rules, so that a name in any script arrives whole on any version, whatever
// the process's code page; on POSIX they are argv as it is.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace platform

#endif
