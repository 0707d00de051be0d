#ifndef VORX_TESTS_PROGRAM_RUN_H
#define VORX_TESTS_PROGRAM_RUN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What one of the program's standard streams is connected to. The runner
// opens it before the program starts and puts it in the stream's place.
struct StreamConnection {
    enum class Kind {
        captured,    // a file under the capture directory, read back into ProgramRun
        terminal,    // a pseudo-terminal, read as the program writes; standard output only
        nullDevice,  // /dev/null
        closed,      // no descriptor at all: the program starts without the stream
        descriptor,  // one the caller opened (a file, a pipe's end, a FIFO) and closes
        // A pipe whose reader takes readerTakes bytes and then goes away, as
        // "| head -c N" does; what it took is read back into ProgramRun.
        leavingReader,
    };
    Kind kind = Kind::captured;
    int descriptor = -1;          // for Kind::descriptor
    std::size_t readerTakes = 0;  // for Kind::leavingReader
};

// How the program is started: exactly this argument vector and environment,
// nothing inherited from the test's own process.
struct Launch {
    std::string executable;
    std::vector<std::string> arguments;  // argv, argv[0] included
    std::vector<std::string> environment;
    std::string workingDirectory;
    StreamConnection standardInput{StreamConnection::Kind::nullDevice};
    StreamConnection standardOutput;
    StreamConnection standardError;
    // Caps the address space, so that large requests really fail; 0 for none.
    std::uint64_t addressSpaceLimit = 0;
    // Caps the size of every file the program writes (RLIMIT_FSIZE), with
    // SIGXFSZ ignored so that a write past it fails instead of killing the
    // program; unset for none.
    bool fileSizeLimited = false;
    std::uint64_t fileSizeLimit = 0;
    // Runs the program on one processor only: it then starts one thread of
    // conversion where it would start several.
    bool oneProcessor = false;
};

struct ProgramRun {
    int exitStatus = -1;        // as a POSIX shell sees it: -1 is 255
    int terminatingSignal = 0;  // non-zero if the program was killed
    // What a captured stream, the terminal or a leaving reader received;
    // empty for the others.
    std::string standardOutput;
    std::string standardError;
};

// Runs the program to its end. Captured streams are files named stdout and
// stderr under captureDirectory.
ProgramRun runProgram(const Launch& launch, const std::string& captureDirectory);

// The sanitizers' settings of the test's own environment, which must reach
// the program (nothing else of the test's may); extraAddressOptions is
// appended to ASAN_OPTIONS.
void passOnSanitizerSettings(std::vector<std::string>& environment,
                             const std::string& extraAddressOptions = "");

#endif
