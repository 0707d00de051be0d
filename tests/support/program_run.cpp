#include "program_run.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "whole_file.h"

namespace {

using Kind = StreamConnection::Kind;

// Close-on-exec keeps the runner's descriptors out of the started program; only the copies made by
// dup2 reach it. The mode 0644 counts only when flags hold O_CREAT.
int openOrThrow(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    return fd;
}

// The result points into the strings' own storage, so the vector passed in must stay alive and
// unchanged until execve has used it. The closing null marks the end, and an empty list yields
// just that null.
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
    // O_NOCTTY here and below keeps the terminal from becoming the controlling terminal of the
    // test process.
    terminal.controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The device can be opened only once access has been granted and the lock removed, hence this
    // order.
    if (terminal.controller < 0 || grantpt(terminal.controller) != 0 ||
        unlockpt(terminal.controller) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    terminal.device = openOrThrow(ptsname(terminal.controller), O_RDWR | O_NOCTTY);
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

// The descriptors the program gets as its standard input, output and error
// (-1: none), and those the runner opened for them and closes afterwards.
struct Streams {
    // A descriptor lent by the caller appears here but not in opened, so the runner leaves closing
    // it to the caller.
    int installed[3] = {-1, -1, -1};
    std::vector<int> opened;
    Terminal terminal;
    std::string capturePath[3];
    // Read ends of the pipes, by stream number. They stay out of opened because takeAndLeave
    // closes them after reading.
    int leavingReader[3] = {-1, -1, -1};
    std::size_t readerTakes[3] = {0, 0, 0};
};

// Takes up to count bytes as they come, then closes the pipe: from then on
// every write of the program to it fails (or raises SIGPIPE).
std::string takeAndLeave(int reader, std::size_t count) {
    std::string text;
    char buffer[4096];
    while (text.size() < count) {
        // The request never exceeds what is still wanted: for a count of 5000, a full first read
        // of 4096 leaves at most 904 for the next. A count of 0 skips the loop and closes the pipe
        // at once.
        const ssize_t got = ::read(reader, buffer, std::min(sizeof buffer, count - text.size()));
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(reader);
    return text;
}

// Settles one stream before the fork, where a failure can still be thrown to the test. The closed
// kind leaves fd at -1, which tells the child to close that number.
void prepare(Streams& streams, int number, const StreamConnection& connection,
             const std::string& captureDirectory) {
    static const char* const kCaptureNames[3] = {"stdin", "stdout", "stderr"};
    int fd = -1;
    switch (connection.kind) {
        case Kind::captured:
            if (number == STDIN_FILENO) throw std::logic_error("standard input cannot be captured");
            streams.capturePath[number] = captureDirectory + "/" + kCaptureNames[number];
            fd = openOrThrow(streams.capturePath[number], O_WRONLY | O_CREAT | O_TRUNC);
            streams.opened.push_back(fd);
            break;
        case Kind::terminal:
            if (number != STDOUT_FILENO) throw std::logic_error("only standard output goes to a terminal");
            streams.terminal = openTerminal();
            fd = streams.terminal.device;
            streams.opened.push_back(fd);
            break;
        case Kind::nullDevice:
            fd = openOrThrow("/dev/null", number == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            streams.opened.push_back(fd);
            break;
        case Kind::closed:
            break;
        case Kind::descriptor:
            if (connection.descriptor < 0) throw std::logic_error("no descriptor given");
            fd = connection.descriptor;
            break;
        case Kind::leavingReader: {
            if (number == STDIN_FILENO) throw std::logic_error("standard input has no reader to leave");
            int ends[2] = {-1, -1};
            if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
            streams.leavingReader[number] = ends[0];
            streams.readerTakes[number] = connection.readerTakes;
            fd = ends[1];
            streams.opened.push_back(fd);
            break;
        }
    }
    // Kept above the three standard numbers, so that putting one in place
    // cannot overwrite another that is still to be put.
    if (fd >= 0 && fd <= STDERR_FILENO) {
        // If the test itself runs without standard input, an open may return 0; the duplicate then
        // gets 3 or higher. It also keeps dup2 from being given two equal numbers, which would
        // leave close-on-exec set and lose the stream at exec.
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved < 0) throw std::runtime_error("cannot move a descriptor");
        streams.opened.push_back(moved);
        fd = moved;
    }
    streams.installed[number] = fd;
}

[[noreturn]] void becomeProgram(const Launch& launch, const Streams& streams, char* const* argv,
                                char* const* envp) {
    // Only async-signal-safe calls between fork and exec.
    if (::chdir(launch.workingDirectory.c_str()) != 0) _exit(126);
    for (int number = STDIN_FILENO; number <= STDERR_FILENO; ++number) {
        if (streams.installed[number] < 0) {
            ::close(number);
        } else if (::dup2(streams.installed[number], number) < 0) {
            _exit(126);
        }
    }
    if (launch.addressSpaceLimit != 0) {
        const rlimit limit = {launch.addressSpaceLimit, launch.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (launch.fileSizeLimited) {
        // An ignored signal stays ignored across exec.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        const rlimit limit = {launch.fileSizeLimit, launch.fileSizeLimit};
        if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(126);
        }
    }
    if (launch.oneProcessor) {
        // The processor the test runs on now, so that the program gets one
        // it is allowed.
        cpu_set_t allowed;
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(126);
        std::size_t first = 0;
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) ++first;
        CPU_ZERO(&allowed);
        CPU_SET(first, &allowed);
        if (::sched_setaffinity(0, sizeof allowed, &allowed) != 0) _exit(126);
    }
    ::execve(launch.executable.c_str(), argv, envp);
    _exit(127);
}

}  // namespace

ProgramRun runProgram(const Launch& launch, const std::string& captureDirectory) {
    Streams streams;
    prepare(streams, STDIN_FILENO, launch.standardInput, captureDirectory);
    prepare(streams, STDOUT_FILENO, launch.standardOutput, captureDirectory);
    prepare(streams, STDERR_FILENO, launch.standardError, captureDirectory);

    // The launch is const while execve takes pointers to mutable characters, so copies are made,
    // and made before the fork because the child must not allocate.
    std::vector<std::string> arguments = launch.arguments;
    std::vector<std::string> environment = launch.environment;
    const std::vector<char*> argv = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(environment);

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) becomeProgram(launch, streams, argv.data(), envp.data());

    // This must come before any reading: while the parent held a pipe's write end or the
    // terminal's device, the reads below would never see the end of the data.
    for (const int fd : streams.opened) ::close(fd);
    ProgramRun run;
    std::string* const received[3] = {nullptr, &run.standardOutput, &run.standardError};
    for (int number = STDOUT_FILENO; number <= STDERR_FILENO; ++number) {
        if (streams.leavingReader[number] >= 0) {
            *received[number] = takeAndLeave(streams.leavingReader[number], streams.readerTakes[number]);
        }
    }
    // Drained before waitpid, as a program blocked on a full terminal buffer would never exit.
    if (streams.terminal.controller >= 0) {
        run.standardOutput = drainTerminal(streams.terminal.controller);
        ::close(streams.terminal.controller);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program that exits with 3 gives exitStatus 3 and terminatingSignal 0; one killed by signal
    // 9 keeps exitStatus at -1 and gives 9.
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.terminatingSignal = WTERMSIG(status);
    if (!streams.capturePath[STDOUT_FILENO].empty()) {
        run.standardOutput = readWholeFile(streams.capturePath[STDOUT_FILENO]);
    }
    if (!streams.capturePath[STDERR_FILENO].empty()) {
        run.standardError = readWholeFile(streams.capturePath[STDERR_FILENO]);
    }
    return run;
}

// Appends to environment and replaces no entry already there. A variable that is unset or empty,
// with no extra text, adds nothing. With ASAN_OPTIONS at "a=1" and the extra "b=2", the entry
// becomes "ASAN_OPTIONS=a=1:b=2".
void passOnSanitizerSettings(std::vector<std::string>& environment,
                             const std::string& extraAddressOptions) {
    const auto passOn = [&environment](const char* name, const std::string& extra) {
        const char* value = std::getenv(name);
        std::string text = value == nullptr ? "" : value;
        if (!extra.empty()) text += (text.empty() ? "" : ":") + extra;
        if (!text.empty()) environment.push_back(std::string(name) + "=" + text);
    };
    passOn("ASAN_OPTIONS", extraAddressOptions);
    passOn("UBSAN_OPTIONS", "");
}
