/*
 * Turns the text log of a run into LoggedCall values, one per line, and filters them for the
 * tests. The order of the lines is kept throughout, so call sequences can be compared directly.
 */
#include "logged_calls.h"

#include <fstream>
#include <sstream>

namespace {

// A file name may hold spaces, so "file=" is always last and takes the rest.
LoggedCall parseLine(const std::string& line) {
    LoggedCall call;
    std::istringstream words(line);
    words >> call.name;
    std::string word;
    while (words >> word) {
        const std::size_t equals = word.find('=');
        const std::string key = word.substr(0, equals);
        if (key == "file") {
            // The 6 skips " file=" itself: "x file=a b.wav" yields "a b.wav".
            const std::size_t start = line.find(" file=") + 6;
            call.fields[key] = line.substr(start);
            break;
        }
        // A word without '=' becomes a key with an empty value.
        call.fields[key] = equals == std::string::npos ? "" : word.substr(equals + 1);
    }
    return call;
}

}  // namespace

const std::string& LoggedCall::operator[](const std::string& key) const {
    // Static, so the returned reference outlives the call; an absent key then shows up as a
    // readable mismatch, not an exception.
    static const std::string missing = "<missing>";
    const auto found = fields.find(key);
    return found == fields.end() ? missing : found->second;
}

std::vector<LoggedCall> readLoggedCalls(const std::string& path) {
    std::vector<LoggedCall> calls;
    std::ifstream log(path);
    std::string line;
    while (std::getline(log, line)) calls.push_back(parseLine(line));
    return calls;
}

std::vector<std::string> callNames(const std::vector<LoggedCall>& calls) {
    std::vector<std::string> names;
    for (const LoggedCall& call : calls) names.push_back(call.name);
    return names;
}

std::vector<LoggedCall> callsNamed(const std::vector<LoggedCall>& calls, const std::string& name) {
    std::vector<LoggedCall> named;
    for (const LoggedCall& call : calls) {
        if (call.name == name) named.push_back(call);
    }
    return named;
}
