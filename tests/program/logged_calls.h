#ifndef VORX_TESTS_LOGGED_CALLS_H
#define VORX_TESTS_LOGGED_CALLS_H

#include <map>
#include <string>
#include <vector>

// One line of the fake's call log: the entry point's name and its
// arguments, "name key=value key=value ... file=<rest of the line>".
struct LoggedCall {
    std::string name;
    std::map<std::string, std::string> fields;

    const std::string& operator[](const std::string& key) const;
};

// The log's calls in order; none if the file does not exist.
std::vector<LoggedCall> readLoggedCalls(const std::string& path);

// Just the names, for comparing the order of calls.
std::vector<std::string> callNames(const std::vector<LoggedCall>& calls);

// The calls of one name, in order.
std::vector<LoggedCall> callsNamed(const std::vector<LoggedCall>& calls, const std::string& name);

#endif
