// Finding the library in its two places, and its entry points.

#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

// One arrangement of the two library folders and the variant that should end up loaded. An empty
// folder field leaves that folder without a library, and an empty loadedVariant switches the test
// to its failure checks.
struct PlacementCase {
    const char* label;
    std::string besideProgram;     // variant there, or empty
    std::string relativeLocation;  // variant at ..\..\output\, or empty
    std::string loadedVariant;     // empty: none can be loaded
};

class LibraryPlacementTest : public ProgramTest, public ::testing::WithParamInterface<PlacementCase> {};

// The two folders can hold different variants, so the variant named in the log tells which copy
// was loaded. InBothPlaces puts "full" beside the program and "no_info_tag" at the relative
// location, and expects "full".
TEST_P(LibraryPlacementTest, LoadsTheFirstLibraryFound) {
    const PlacementCase& param = GetParam();
    if (!param.besideProgram.empty()) installLibrary(param.besideProgram, LibraryPlace::besideProgram);
    if (!param.relativeLocation.empty()) {
        installLibrary(param.relativeLocation, LibraryPlace::relativeLocation);
    }
    writeInput("take.wav", wavInput(8));

    const ProgramRun result = run({"take.wav"});
    const std::vector<LoggedCall> calls = loggedCalls();

    if (param.loadedVariant.empty()) {
        // An exit status of -1 reaches the parent as its low eight bits, 255.
        EXPECT_EQ(result.exitStatus, 255);
        EXPECT_EQ(result.standardError, "Error loading vorx_enc.DLL");
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav"}));
        return;
    }
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const std::vector<LoggedCall> loads = callsNamed(calls, "loaded");
    // Asserted, not just expected, because the next check indexes the first element.
    ASSERT_EQ(loads.size(), 1u) << "exactly one library is loaded";
    EXPECT_EQ(loads[0]["variant"], param.loadedVariant);
    EXPECT_TRUE(workFileExists("take.wav.mp3"));
}

INSTANTIATE_TEST_SUITE_P(
    LibraryBinding, LibraryPlacementTest,
    ::testing::Values(PlacementCase{"BesideTheProgram", "full", "", "full"},
                      PlacementCase{"OnlyAtTheRelativeLocation", "", "full", "full"},
                      // The platform's search wins; the relative path is not tried.
                      PlacementCase{"InBothPlaces", "full", "no_info_tag", "full"},
                      PlacementCase{"InNeither", "", "", ""}),
    CaseLabel());

class MissingEntryPointTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingEntryPointTest, FailsBeforeTheBannerAndBeforeAnyFile) {
    installLibrary(GetParam(), LibraryPlace::besideProgram);
    writeInput("take.wav", wavInput(8));

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 255);
    // This message goes to standard output, while the one for a library that cannot be loaded goes
    // to standard error.
    EXPECT_EQ(result.standardOutput, "Unable to get VORX interfaces");
    EXPECT_EQ(result.standardError, "");
    // The library was loaded, but not one of its functions was called, not even beVersion, which
    // comes first in a normal run.
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded"}));
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav"}));
}

// "no_info_tag" does not belong here: without beWriteInfoTag a run still completes through
// beWriteVBRHeader.
INSTANTIATE_TEST_SUITE_P(LibraryBinding, MissingEntryPointTest,
                         ::testing::Values("no_init_stream", "no_encode_chunk", "no_deinit_stream",
                                           "no_close_stream", "no_version", "no_vbr_header"),
                         [](const ::testing::TestParamInfo<const char*>& variant) {
                             return std::string(variant.param);
                         });

}  // namespace
