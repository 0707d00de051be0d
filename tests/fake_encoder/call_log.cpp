#include "call_log.h"

#include <cstdio>

#include "fake_plan.h"

namespace fake_encoder {

void logCall(const std::string& line) {
    const FakePlan& plan = activePlan();
    if (plan.logPath.empty()) return;
    std::FILE* log = std::fopen(plan.logPath.c_str(), "ab");
    if (log == nullptr) return;
    // A plan that does not say what the test meant fails the test loudly.
    static bool errorReported = false;
    if (!plan.error.empty() && !errorReported) {
        std::fprintf(log, "planError %s\n", plan.error.c_str());
        errorReported = true;
    }
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
}

}  // namespace fake_encoder
