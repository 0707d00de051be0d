// Finding the library in its two places, and its entry points.

#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "end_to_end_fixture.h"
#include "expected_encoding.h"

namespace {

struct PlacementCase {
    const char* label;
    std::string besideProgram;     // variant there, or empty
    std::string relativeLocation;  // variant at ..\..\output\, or empty
    std::string loadedVariant;     // empty: none can be loaded
};

class LibraryPlacementTest : public EndToEndTest,
                             public ::testing::WithParamInterface<PlacementCase> {};

// The "loaded" entry in the log carries the variant of the library that wrote it, which shows
// which of two equally named files was picked.
TEST_P(LibraryPlacementTest, LoadsTheFirstLibraryFound) {
    const PlacementCase& param = GetParam();
    if (!param.besideProgram.empty()) installLibrary(param.besideProgram, LibraryPlace::besideProgram);
    if (!param.relativeLocation.empty()) {
        installLibrary(param.relativeLocation, LibraryPlace::relativeLocation);
    }
    writeWorkFile("take.wav", inputOfSize(44 + 8));

    const ProgramRun result = run({"take.wav"});
    const std::vector<LoggedCall> calls = loggedCalls();

    // With no library the run must end before it creates the output file. The checks further down
    // need one load, so this case returns here.
    if (param.loadedVariant.empty()) {
        EXPECT_EQ(result.exitStatus, 255);
        EXPECT_EQ(result.standardError, "Error loading vorx_enc.DLL");
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_FALSE(workFileExists("take.wav.mp3"));
        return;
    }
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const std::vector<LoggedCall> loads = callsNamed(calls, "loaded");
    // Two entries would mean that the second place was tried although the first had succeeded.
    ASSERT_EQ(loads.size(), 1u) << "exactly one library is loaded";
    EXPECT_EQ(loads[0]["variant"], param.loadedVariant);
    EXPECT_TRUE(workFileExists("take.wav.mp3"));
}

// In the case with both places filled, the two variants differ on purpose: with the same variant
// in both, the log could not tell which was loaded.
INSTANTIATE_TEST_SUITE_P(
    LibraryBinding, LibraryPlacementTest,
    ::testing::Values(PlacementCase{"BesideTheProgram", "full", "", "full"},
                      PlacementCase{"OnlyAtTheRelativeLocation", "", "full", "full"},
                      // The platform's search wins; the relative path is not tried.
                      PlacementCase{"InBothPlaces", "full", "no_info_tag", "full"},
                      PlacementCase{"InNeither", "", "", ""}),
    CaseLabel());

class MissingEntryPointTest : public EndToEndTest,
                              public ::testing::WithParamInterface<const char*> {};

// Each variant is a library that loads but lacks one required entry point.
TEST_P(MissingEntryPointTest, FailsBeforeTheBannerAndBeforeAnyFile) {
    installLibrary(GetParam(), LibraryPlace::besideProgram);
    writeWorkFile("take.wav", inputOfSize(44 + 8));

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 255);
    // This message goes to standard output, unlike the loading error, which goes to standard
    // error. Neither ends in a newline.
    EXPECT_EQ(result.standardOutput, "Unable to get VORX interfaces");
    EXPECT_EQ(result.standardError, "");
    // Nothing but the load is logged, so all required entry points are looked up before the first
    // of them is called, even beVersion.
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded"}));
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"take.wav"}));
}

// beWriteInfoTag is not in this list because a library without it is accepted; TagWriterTest
// covers that case.
INSTANTIATE_TEST_SUITE_P(LibraryBinding, MissingEntryPointTest,
                         ::testing::Values("no_init_stream", "no_encode_chunk", "no_deinit_stream",
                                           "no_close_stream", "no_version", "no_vbr_header"),
                         [](const ::testing::TestParamInfo<const char*>& variant) {
                             // The variant serves as the test's name, so it has to be unique and
                             // consist of letters, digits and underscores.
                             return std::string(variant.param);
                         });

// Pairs a library variant with the function expected to finish the file.
struct TagWriterCase {
    const char* label;
    std::string variant;
    std::string tagWriter;  // the entry point that completes the file
};

class TagWriterTest : public EndToEndTest, public ::testing::WithParamInterface<TagWriterCase> {};

// The tag writer comes last, gets the closed stream's handle (if it takes
// one) and finds the output file closed and complete on disk.
TEST_P(TagWriterTest, CompletesTheClosedFileByName) {
    const TagWriterCase& param = GetParam();
    installLibrary(param.variant, LibraryPlace::besideProgram);
    // The handle is above 2147483647, so a trip through a signed 32-bit type would show up as
    // -1294967296. The 50 bytes of samples make chunks of 10, 10 and 5.
    writePlan("samplesPerChunk=10\nchunkBytes=50\nflushBytes=20\nhandle=3000000000");
    const std::string input = inputOfSize(44 + 50);
    writeWorkFile("take.wav", input);

    const ProgramRun result = run({"take.wav"});

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const std::vector<LoggedCall> calls = loggedCalls();
    // back() on an empty vector is undefined, so the test must stop here if nothing was logged.
    ASSERT_FALSE(calls.empty());
    const LoggedCall& last = calls.back();
    EXPECT_EQ(last.name, param.tagWriter);
    // The two counts add up to one only if a single writer ran, once; calling both would put two
    // trailers on the file.
    EXPECT_EQ(callsNamed(calls, "beWriteInfoTag").size() + callsNamed(calls, "beWriteVBRHeader").size(),
              1u);
    EXPECT_EQ(last["file"], "take.wav.mp3");
    EXPECT_EQ(last["open"], "0") << "the output file is still open";
    const ExpectedEncoding expected = expectEncoding(input, plan());
    // The fake logs the size before it adds its trailer, so this is the encoded data alone. The
    // file read back at the end has the trailer as well.
    EXPECT_EQ(last["size"], std::to_string(expected.encodedBytes.size()));
    const std::string trailer = param.tagWriter == "beWriteInfoTag"
                                    ? fake_encoder::infoTagTrailer(plan().handle)
                                    : fake_encoder::vbrHeaderTrailer();
    // The handle is checked only here because beWriteVBRHeader is given none; its trailer does not
    // depend on one either.
    if (param.tagWriter == "beWriteInfoTag") {
        EXPECT_EQ(last["handle"], "3000000000");
    }
    EXPECT_EQ(readWorkFile("take.wav.mp3"), expected.encodedBytes + trailer);
}

// The info tag writer is preferred when the library has it, and the VBR header writer is the
// fallback.
INSTANTIATE_TEST_SUITE_P(
    LibraryBinding, TagWriterTest,
    ::testing::Values(TagWriterCase{"InfoTagPresent", "full", "beWriteInfoTag"},
                      TagWriterCase{"InfoTagMissing", "no_info_tag", "beWriteVBRHeader"}),
    CaseLabel());

}  // namespace
