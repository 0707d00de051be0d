/*
 * Starts a program in a child process with a chosen directory, environment and limits, waits for
 * it and returns its output and how it ended. Standard error goes to a capture file, and standard
 * output goes either to another one or to a pseudo-terminal. The parent prepares descriptors and
 * argument arrays before the fork; the child only applies them and executes the program. Terminal
 * output has to be read while the program runs, whereas the capture files are read after it has
 * ended.
 */
#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Close-on-exec keeps this descriptor out of the program. The copies that dup2() makes for
// standard output and error do not inherit the flag and stay open.
int openCapture(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    return fd;
}

// The pointers refer to the strings' own storage, so the vector must outlive them and stay
// unchanged. The null at the end is how execve() finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A pseudo-terminal whose far end becomes the program's standard output.
struct Terminal {
    int controller = -1;
    int device = -1;
};

Terminal openTerminal() {
    Terminal terminal;
    terminal.controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The device end can be opened only after access has been granted and the lock removed, in
    // this order.
    if (terminal.controller < 0 || grantpt(terminal.controller) != 0 ||
        unlockpt(terminal.controller) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    terminal.device = ::open(ptsname(terminal.controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal.device < 0) throw std::runtime_error("cannot open the terminal device");
    return terminal;
}

// Reads what the program writes to the terminal until its last descriptor
// on it closes (Linux then reports EIO), so that it never blocks on a full
// terminal buffer.
std::string drainTerminal(int controller) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(controller, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            return text;
        }
    }
}

// Runs in the child and never returns. It leaves through _exit() because exit() would flush stdio
// buffers and run exit handlers copied from the test process. Status 126 means that the set-up
// failed, 127 that the program could not be executed.
[[noreturn]] void becomeProgram(const Launch& launch, int outputFd, int errorFd,
                                char* const* argv, char* const* envp) {
    // Only async-signal-safe calls between fork and exec.
    if (::chdir(launch.workingDirectory.c_str()) != 0) _exit(126);
    if (::dup2(outputFd, STDOUT_FILENO) < 0 || ::dup2(errorFd, STDERR_FILENO) < 0) _exit(126);
    // Reading standard input then gives end of file at once instead of waiting on the tester's
    // terminal.
    const int nullInput = ::open("/dev/null", O_RDONLY);
    if (nullInput >= 0) ::dup2(nullInput, STDIN_FILENO);
    if (launch.addressSpaceLimit != 0) {
        // The hard limit is set along with the soft one, so an unprivileged program cannot raise
        // it again.
        const rlimit limit = {launch.addressSpaceLimit, launch.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (launch.fileSizeLimited) {
        // An ignored signal stays ignored across exec.
        struct sigaction ignore = {};
        // By default this signal would kill the program at the limit. Ignored, it lets the write
        // fail with EFBIG, which the program can report.
        ignore.sa_handler = SIG_IGN;
        const rlimit limit = {launch.fileSizeLimit, launch.fileSizeLimit};
        if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(126);
        }
    }
    ::execve(launch.executable.c_str(), argv, envp);
    _exit(127);
}

}  // namespace

ProgramRun runProgram(const Launch& launch, const std::string& captureDirectory) {
    const std::string outputPath = captureDirectory + "/stdout";
    const std::string errorPath = captureDirectory + "/stderr";
    Terminal terminal;
    if (launch.outputToTerminal) terminal = openTerminal();
    const int outputFd = launch.outputToTerminal ? terminal.device : openCapture(outputPath);
    const int errorFd = openCapture(errorPath);

    std::vector<std::string> arguments = launch.arguments;
    std::vector<std::string> environment = launch.environment;
    // Built before the fork, because allocating memory in the child is not async-signal-safe.
    const std::vector<char*> argv = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(environment);

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) becomeProgram(launch, outputFd, errorFd, argv.data(), envp.data());

    ::close(outputFd);
    ::close(errorFd);
    ProgramRun run;
    // Draining comes before waiting, since a program blocked on a full terminal would never exit.
    // It can end only because the parent has already closed its own copy of the device.
    if (launch.outputToTerminal) {
        run.standardOutput = drainTerminal(terminal.controller);
        ::close(terminal.controller);
    }
    int status = 0;
    // A signal can interrupt the wait; it is then simply repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // One of the two is filled in, depending on how the program ended; the other keeps its initial
    // value.
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.terminatingSignal = WTERMSIG(status);
    if (!launch.outputToTerminal) run.standardOutput = readFile(outputPath);
    run.standardError = readFile(errorPath);
    return run;
}
