#ifndef VORX_TESTS_CHILD_PROCESS_H
#define VORX_TESTS_CHILD_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

// How a child process ended, or that it did not end in time (it is then
// killed, so that a hang is a failure and not a stuck suite).
struct ChildEnd {
    bool hung = false;
    bool exited = false;
    int status = -1;  // exit status, when it exited
    int signal = 0;   // the signal that ended it, otherwise
};

ChildEnd awaitChild(pid_t child, double seconds);

// Runs a helper executable with these arguments (argv[0] is the path) and
// these VAR=value settings added to the test's environment.
ChildEnd runHelper(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                   double seconds);

// "exited with 0", "killed by signal 11", "hung": for messages.
std::string describe(const ChildEnd& end);

#endif
