// A program that ends, or unloads the library, while streams are open and
// their workers busy: it ends with its own status, every time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "child_process.h"

namespace {

// Workers of their own, as the program's default would start them.
const char* const kThreads = "VORX_ENC_THREADS=4";

// The exit may fall between a worker's end and its join in beCloseStream:
// ThreadSanitizer calls that thread leaked, and it is, on purpose. Its
// other reports stay on.
std::string withoutThreadLeakReports() {
    const char* options = std::getenv("TSAN_OPTIONS");
    return std::string("TSAN_OPTIONS=") + (options != nullptr ? options : "") + ":report_thread_leaks=0";
}

TEST(ProcessEnd, MainReturnsWhileAnotherThreadCyclesStreamsFiftyTimesInARow) {
    const std::string sanitizerOptions = withoutThreadLeakReports();
    for (int run = 0; run < 50; ++run) {
        // The exit falls at another point of the cycle each run.
        const std::string delay = std::to_string(run * 3);
        const ChildEnd end =
            runHelper({VORX_TEST_EXIT_WHILE_CYCLING_PATH, delay}, {kThreads, sanitizerOptions}, 30);
        ASSERT_TRUE(end.exited && end.status == 0) << "run " << run << ": " << describe(end);
    }
}

TEST(ProcessEnd, UnloadingTheLibraryWithAStreamOpenLeavesItMappedForTheWorkers) {
    const ChildEnd end = runHelper({VORX_TEST_UNLOAD_HELPER_PATH, VORX_TEST_LIBRARY_PATH}, {kThreads}, 60);
    EXPECT_TRUE(end.exited && end.status == 0) << describe(end);
}

}  // namespace
