#ifndef VORX_TESTS_PROGRAM_RUN_H
#define VORX_TESTS_PROGRAM_RUN_H

#include <cstdint>
#include <string>
#include <vector>

// How the program is started: exactly this argument vector and environment,
// nothing inherited from the test's own process.
struct Launch {
    std::string executable;
    std::vector<std::string> arguments;  // argv, argv[0] included
    std::vector<std::string> environment;
    std::string workingDirectory;
    // Standard output goes to a terminal instead of a file.
    bool outputToTerminal = false;
    // Caps the address space, so that large requests really fail; 0 for none.
    std::uint64_t addressSpaceLimit = 0;
    // Caps the size of every file the program writes (RLIMIT_FSIZE), with
    // SIGXFSZ ignored so that a write past it fails instead of killing the
    // program; unset for none.
    bool fileSizeLimited = false;
    std::uint64_t fileSizeLimit = 0;
};

struct ProgramRun {
    int exitStatus = -1;        // as a POSIX shell sees it: -1 is 255
    int terminatingSignal = 0;  // non-zero if the program was killed
    std::string standardOutput;
    std::string standardError;
};

// Runs the program to its end. Standard output and standard error are
// captured separately, in files under captureDirectory.
ProgramRun runProgram(const Launch& launch, const std::string& captureDirectory);

#endif
