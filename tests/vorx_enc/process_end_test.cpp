// A program that ends, or unloads the library, while streams are open and
// their workers busy: it ends with its own status, every time.

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace {

// Workers of their own, as the program's default would start them.
const char* const kThreads = "VORX_ENC_THREADS=4";

TEST(ProcessEnd, MainReturnsWhileAnotherThreadCyclesStreamsFiftyTimesInARow) {
    for (int run = 0; run < 50; ++run) {
        // The exit falls at another point of the cycle each run.
        const std::string delay = std::to_string(run * 3);
        const ChildEnd end = runHelper({VORX_TEST_EXIT_WHILE_CYCLING_PATH, delay}, {kThreads}, 30);
        ASSERT_TRUE(end.exited && end.status == 0) << "run " << run << ": " << describe(end);
    }
}

TEST(ProcessEnd, UnloadingTheLibraryWithAStreamOpenLeavesItMappedForTheWorkers) {
    const ChildEnd end = runHelper({VORX_TEST_UNLOAD_HELPER_PATH, VORX_TEST_LIBRARY_PATH}, {kThreads}, 60);
    EXPECT_TRUE(end.exited && end.status == 0) << describe(end);
}

}  // namespace
