/*
 * Turns a plan's key=value lines into a FakePlan and answers what a given encode call should
 * return and produce. The plan is read once, on first use, from the file that an environment
 * variable names. Each line sets one field or, with a key such as chunkBytes.3, an override for a
 * single call. A bad line does not stop the parsing: the first one is kept in the plan's error and
 * the lines after it still apply.
 */
#include "fake_plan.h"

#include <cstdlib>
#include <limits>
#include <sstream>

#include "whole_file.h"

namespace fake_encoder {

namespace {

// Takes the whole text or nothing: "12x" fails, and 4294967296 fails for a 32-bit target, with
// number left as it was. The minus sign is refused first because strtoull would accept it and wrap
// the value.
template <typename Number>
bool parseNumber(const std::string& text, Number& number) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (*end != '\0' || value > std::numeric_limits<Number>::max()) return false;
    number = static_cast<Number>(value);
    return true;
}

// "chunkBytes.3" -> ("chunkBytes", 3); a key without an index keeps 0.
void splitIndex(const std::string& key, std::string& name, std::uint32_t& index, bool& ok) {
    const std::size_t dot = key.find('.');
    name = key.substr(0, dot);
    index = 0;
    // Calls are counted from 1, so an explicit index of 0 is an error.
    ok = dot == std::string::npos || (parseNumber(key.substr(dot + 1), index) && index > 0);
}

bool applyIndexed(FakePlan& plan, const std::string& name, std::uint32_t index,
                  const std::string& value) {
    if (name == "encodeResult") return parseNumber(value, plan.encodeResults[index]);
    if (name == "chunkBytes") return parseNumber(value, plan.chunkBytesAt[index]);
    return false;
}

bool apply(FakePlan& plan, const std::string& key, const std::string& value) {
    if (key == "samplesPerChunk") return parseNumber(value, plan.samplesPerChunk);
    if (key == "outputBufferSize") return parseNumber(value, plan.outputBufferSize);
    if (key == "handle") return parseNumber(value, plan.handle);
    if (key == "initResult") return parseNumber(value, plan.initResult);
    if (key == "deinitResult") return parseNumber(value, plan.deinitResult);
    if (key == "chunkBytes") return parseNumber(value, plan.chunkBytes);
    if (key == "flushBytes") return parseNumber(value, plan.flushBytes);
    if (key == "libraryMajor") return parseNumber(value, plan.libraryMajor);
    if (key == "libraryMinor") return parseNumber(value, plan.libraryMinor);
    if (key == "engineMajor") return parseNumber(value, plan.engineMajor);
    if (key == "engineMinor") return parseNumber(value, plan.engineMinor);
    if (key == "day") return parseNumber(value, plan.day);
    if (key == "month") return parseNumber(value, plan.month);
    if (key == "year") return parseNumber(value, plan.year);
    if (key == "homepage") {
        plan.homepage = value;
        return true;
    }
    if (key == "versionRecord") {
        plan.versionUntouched = value == "untouched";
        return plan.versionUntouched || value == "filled";
    }
    if (key == "log") {
        plan.logPath = value;
        return true;
    }
    if (key == "samplesFile") {
        plan.samplesFile = value;
        return true;
    }
    if (key == "cutFile") {
        plan.cutFile = value;
        return true;
    }
    if (key == "cutAtChunk") return parseNumber(value, plan.cutAtChunk);
    if (key == "cutTo") return parseNumber(value, plan.cutTo);
    // Plain chunkBytes was handled above, so it sets the default, while chunkBytes.3 gets here and
    // overrides call 3 alone.
    std::string name;
    std::uint32_t index = 0;
    bool indexOk = false;
    splitIndex(key, name, index, indexOk);
    return indexOk && applyIndexed(plan, name, index, value);
}

}  // namespace

ResultCode FakePlan::encodeResultFor(std::uint32_t call) const {
    const auto found = encodeResults.find(call);
    return found == encodeResults.end() ? 0 : found->second;
}

// The default is looked up at the call, so the order of the chunkBytes and chunkBytes.3 lines does
// not matter.
std::uint32_t FakePlan::chunkBytesFor(std::uint32_t call) const {
    const auto found = chunkBytesAt.find(call);
    return found == chunkBytesAt.end() ? chunkBytes : found->second;
}

FakePlan parsePlan(const std::string& text) {
    FakePlan plan;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Without this a plan with CRLF line ends would fail on its numbers, as the '\r' would be
        // part of the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Only the first '=' separates, so a value may contain more of them.
        const std::size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if ((equals == std::string::npos || !apply(plan, key, value)) && plan.error.empty()) {
            plan.error = "bad plan line: " + line;
        }
    }
    return plan;
}

// The local static is built on the first call, so this also works while other files' globals are
// being initialised, as when the load is logged. Later changes to the file or the variable are not
// seen.
const FakePlan& activePlan() {
    static const FakePlan plan = [] {
        const char* path = std::getenv(kPlanVariable);
        return path == nullptr ? FakePlan{} : parsePlan(readWholeFile(path));
    }();
    return plan;
}

}  // namespace fake_encoder
