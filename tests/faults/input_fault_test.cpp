// Inputs that cannot be opened: the message names the argument, no output
// is created, and the library sees nothing past its banner.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fault_fixture.h"

namespace {

enum class InputObstacle {
    danglingLink,
    absent,  // nothing of that name, nor its directory
    noReadPermission,
};

struct UnopenableCase {
    const char* label;
    std::string argument;
    InputObstacle obstacle;
    std::vector<std::string> filesLeft;
};

class UnopenableInputTest : public FaultTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableInputTest, ReportsTheArgumentAndCreatesNothing) {
    const UnopenableCase& param = GetParam();
    useFullLibrary();
    switch (param.obstacle) {
        case InputObstacle::danglingLink:
            fs::create_symlink("nowhere.wav", workDir_ / param.argument);
            break;
        case InputObstacle::absent:
            break;
        case InputObstacle::noReadPermission:
            if (::geteuid() == 0) {
                GTEST_SKIP() << "running as root, which reads a file whatever its permissions";
            }
            writeInput(param.argument, inputOfSize(100));
            fs::permissions(workDir_ / param.argument, fs::perms::owner_write);
            break;
    }

    const ProgramRun result = run({param.argument});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error opening " + param.argument);
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
    EXPECT_EQ(workFiles(), param.filesLeft);
    expectInputsUnchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnopenableInputTest,
    ::testing::Values(
        UnopenableCase{"DanglingLink", "take.wav", InputObstacle::danglingLink, {"take.wav"}},
        UnopenableCase{"InAMissingDirectory", "nowhere/take.wav", InputObstacle::absent, {}},
        // Its output would be ".mp3", a hidden file: it must not appear.
        UnopenableCase{"EmptyName", "", InputObstacle::absent, {}},
        UnopenableCase{"NoReadPermission", "take.wav", InputObstacle::noReadPermission, {"take.wav"}}),
    CaseLabel());

}  // namespace
