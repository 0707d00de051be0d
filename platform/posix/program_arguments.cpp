#include "program_arguments.h"

namespace platform {

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int index = 0; index < argc; ++index) arguments.emplace_back(argv[index] != nullptr ? argv[index] : "");
    return arguments;
}

}  // namespace platform
