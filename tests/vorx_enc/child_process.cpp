/*
 * Runs a helper program in a child process and reports how it ended. runHelper forks and execs the
 * program, then hands the child's pid to awaitChild, which polls until the child is reaped or the
 * time runs out. The ChildEnd it fills is what describe puts into words.
 */
#include "child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

ChildEnd awaitChild(pid_t child, double seconds) {
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        // The wait itself failed, so the record goes back with its defaults: neither hung nor
        // exited.
        if (done < 0) return end;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon, and it reaps the child so
            // that no zombie stays behind.
            waitpid(child, &status, 0);
            end.hung = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end.exited = WIFEXITED(status);
    if (end.exited) end.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

ChildEnd runHelper(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                   double seconds) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // putenv keeps the pointer and makes no copy; the strings live on in the child until execv
        // replaces it.
        for (const std::string& setting : settings) putenv(const_cast<char*>(setting.c_str()));
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent. A helper that
        // could not be started shows as status 127.
        _exit(127);
    }
    if (child < 0) return ChildEnd{};
    return awaitChild(child, seconds);
}

std::string describe(const ChildEnd& end) {
    if (end.hung) return "hung";
    if (end.exited) return "exited with " + std::to_string(end.status);
    return "killed by signal " + std::to_string(end.signal);
}
