// The entry and the command line: the standard streams made safe before
// anything else, the usage block for anything but one name, and the two
// names derived from that one, which reach the file system and every
// message byte for byte.

#include <algorithm>
#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "expected_encoding.h"
#include "program_fixture.h"

namespace {

std::string usageBlock(const std::string& programName) {
    return "Usage: " + programName +
           " <filename.wav>\n"
           "Descr: Short demo to show how to use the vorx_enc.dll library file\n"
           "Note : WAV file is assumed to to have the following parameters\n"
           "     : 44100 Hz, stereo, 16 Bits per sample\n";
}

struct UsageCase {
    const char* label;
    std::string programName;
    std::vector<std::string> arguments;
};

class UsageTest : public ProgramTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, PrintsUsageAndTouchesNothing) {
    const UsageCase& param = GetParam();
    useFullLibrary();
    writeInput("take.wav", wavInput(100));
    writeInput("other.wav", wavInput(100));

    RunOptions options;
    options.programName = param.programName;
    const ProgramRun result = run(param.arguments, options);

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, usageBlock(param.programName));
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_TRUE(loggedCalls().empty()) << "the library was loaded";
    EXPECT_EQ(workTree(), (std::vector<std::string>{"other.wav", "take.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageTest,
    ::testing::Values(UsageCase{"NoArgument", "../../bin/vorx_demo", {}},
                      UsageCase{"TwoNames", "../../bin/vorx_demo", {"take.wav", "other.wav"}},
                      UsageCase{"ThreeNames", "../../bin/vorx_demo", {"take.wav", "other.wav", "x"}},
                      UsageCase{"BareProgramName", "vorx_demo", {}},
                      UsageCase{"EmptyProgramName", "", {}}),
    CaseLabel());

struct NameCase {
    std::string label;
    std::string argument;
};

class OutputNameTest : public ProgramTest, public ::testing::WithParamInterface<NameCase> {};

// The input's folders, the input and its output: nothing else appears.
std::vector<std::string> treeOfAConversion(const std::string& argument) {
    std::vector<std::string> tree = {argument, argument + ".mp3"};
    for (std::size_t slash = argument.find('/'); slash != std::string::npos;
         slash = argument.find('/', slash + 1)) {
        tree.push_back(argument.substr(0, slash + 1));
    }
    std::sort(tree.begin(), tree.end());
    return tree;
}

TEST_P(OutputNameTest, WritesTheOutputUnderTheDerivedName) {
    const std::string& argument = GetParam().argument;
    const std::string outputName = argument + ".mp3";
    useFullLibrary("samplesPerChunk=16\nchunkBytes=5\nflushBytes=3");
    const std::string input = wavInput(100);
    writeInput(argument, input);

    const ProgramRun result = run({argument});
    const ExpectedEncoding expected = expectEncoding(input, plan());

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    EXPECT_EQ(readWorkFile(outputName),
              expected.encodedBytes + fake_encoder::infoTagTrailer(plan().handle));
    const std::vector<LoggedCall> tagWriters = callsNamed(loggedCalls(), "beWriteInfoTag");
    ASSERT_EQ(tagWriters.size(), 1u);
    EXPECT_EQ(tagWriters[0]["file"], outputName);
    EXPECT_EQ(workTree(), treeOfAConversion(argument));
}

std::vector<NameCase> outputNameCases() {
    std::vector<NameCase> cases = {{"ExtensionKept", "take.wav"},
                                   {"NoExtension", "take"},
                                   {"SpacesAndDots", "my take.v2.wav"},
                                   {"Subdirectory", "sub/take.wav"},
                                   {"Of600CharactersInFolders", nestedPathOfLength(600)}};
    for (const TypedName& typed : typedNames()) cases.push_back({typed.label, typed.name});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, OutputNameTest, ::testing::ValuesIn(outputNameCases()), CaseLabel());

struct ClosedStreamsCase {
    const char* label;
    bool inputClosed;
    bool outputClosed;
    bool errorClosed;
    std::string plan;
};

class ClosedStreamsTest : public ProgramTest, public ::testing::WithParamInterface<ClosedStreamsCase> {};

// Started without some of its standard streams, the program must not let
// its own files take their numbers: the banner, the progress lines or a
// message would be written into the output. Enough chunks that the
// progress lines overflow standard output's buffer before the output is
// closed.
TEST_P(ClosedStreamsTest, KeepTheConsoleTextOutOfTheFiles) {
    const ClosedStreamsCase& param = GetParam();
    useFullLibrary(param.plan);
    const std::string input = inputOfManySmallChunks();
    writeInput("take.wav", input);

    const StreamConnection closed{StreamConnection::Kind::closed};
    RunOptions options;
    if (param.inputClosed) options.standardInput = closed;
    if (param.outputClosed) options.standardOutput = closed;
    if (param.errorClosed) options.standardError = closed;
    const ProgramRun result = run({"take.wav"}, options);
    const ExpectedEncoding expected = expectEncoding(input, plan());

    ASSERT_EQ(result.terminatingSignal, 0);
    const bool complete = !expected.encodeFailed;
    EXPECT_EQ(result.exitStatus, complete ? 0 : 255);
    EXPECT_EQ(readWorkFile("take.wav.mp3"),
              expected.encodedBytes + (complete ? fake_encoder::infoTagTrailer(plan().handle) : ""));
    if (!param.outputClosed) {
        EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    }
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav", "take.wav.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(
    Entry, ClosedStreamsTest,
    ::testing::Values(
        ClosedStreamsCase{"InputAndOutputClosed", true, true, false, kManySmallChunks},
        // The message of a failed encode is written at once, before the
        // chunks still in the output's buffer.
        ClosedStreamsCase{"InputAndErrorClosed", true, false, true,
                          std::string(kManySmallChunks) + "encodeResult.300=5"},
        ClosedStreamsCase{"AllThreeClosed", true, true, true, kManySmallChunks}),
    CaseLabel());

}  // namespace
