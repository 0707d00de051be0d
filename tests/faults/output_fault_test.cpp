// The output file's faults: a medium that fills up, at each point of the
// run, and an output that cannot be created at all. Whatever happens, every
// byte that fit is on disk, in order; a failed run's file gets no tag; and
// the input is never touched.

#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "expected_encoding.h"
#include "fault_fixture.h"

namespace {

constexpr std::uint64_t kMiB = 1u << 20;

// Chunks of 1 MiB, far larger than the program's stream buffer, fail in the
// very call that crosses a limit set half way into one of them.
const std::string kMegabyteChunks =
    "samplesPerChunk=25\noutputBufferSize=1048576\nchunkBytes=1048576\n";
// Chunks that all stay in the stream's buffer until the file is closed:
// 4 x 1000 + 100 bytes.
const std::string kSmallChunks = "samplesPerChunk=25\nchunkBytes=1000\nflushBytes=100\n";

struct FileSizeCase {
    const char* label;
    std::string plan;
    std::uint64_t limit;
    // The calls after beInitStream, and the progress lines shown.
    std::vector<std::string> callsAfterInit;
    std::size_t progressLines;
    bool succeeds;
};

class FileSizeLimitTest : public FaultTest, public ::testing::WithParamInterface<FileSizeCase> {};

TEST_P(FileSizeLimitTest, KeepsEveryByteThatFits) {
    const FileSizeCase& param = GetParam();
    useFullLibrary(param.plan);
    const std::string input = inputOfSize(44 + 2 * 100);
    writeInput("take.wav", input);
    writeWorkFile("take.wav.mp3", "an earlier run's output, longer than nothing");

    RunOptions options;
    options.fileSizeLimited = true;
    options.fileSizeLimit = param.limit;
    const ProgramRun result = run({"take.wav"}, options);
    const ExpectedEncoding expected = expectEncoding(input, plan());

    ASSERT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(result.exitStatus, param.succeeds ? 0 : 255);
    EXPECT_EQ(result.standardError, param.succeeds ? "" : "Output file write error");
    EXPECT_EQ(result.standardOutput,
              kDefaultBanner + firstProgressLines(expected.progress, param.progressLines));
    std::vector<std::string> order = {"loaded", "beVersion", "beInitStream"};
    order.insert(order.end(), param.callsAfterInit.begin(), param.callsAfterInit.end());
    EXPECT_EQ(callNames(loggedCalls()), order);

    // Exactly the bytes up to the limit: none lost, none after a gap. The
    // tag writer's own trailer does not fit either, and is no fault of ours.
    const std::string output = readWorkFile("take.wav.mp3");
    ASSERT_LE(param.limit, expected.encodedBytes.size());
    EXPECT_EQ(output.size(), param.limit);
    EXPECT_TRUE(output == expected.encodedBytes.substr(0, param.limit)) << "the kept bytes differ";
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"take.wav", "take.wav.mp3"}));
    expectInputsUnchanged();
}

const std::vector<std::string> kFourChunks(4, "beEncodeChunk");

std::vector<std::string> then(std::vector<std::string> calls, std::vector<std::string> more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FileSizeLimitTest,
    ::testing::Values(
        FileSizeCase{"LimitInTheFirstChunk", kMegabyteChunks, kMiB / 2, {"beEncodeChunk"}, 0, false},
        FileSizeCase{"LimitInTheMiddle", kMegabyteChunks, 2 * kMiB + kMiB / 2,
                     {"beEncodeChunk", "beEncodeChunk", "beEncodeChunk"}, 2, false},
        // Every byte of the first two chunks is on disk; the third has no room.
        FileSizeCase{"LimitAtAChunkBoundary", kMegabyteChunks, 2 * kMiB,
                     {"beEncodeChunk", "beEncodeChunk", "beEncodeChunk"}, 2, false},
        FileSizeCase{"LimitInTheFlush", kMegabyteChunks + "flushBytes=1048576", 4 * kMiB + kMiB / 2,
                     then(kFourChunks, {"beDeinitStream"}), 4, false},
        // Only closing the file writes these; the run must see that fail.
        FileSizeCase{"LimitInTheLastBufferedBytes", kSmallChunks, 4096,
                     then(kFourChunks, {"beDeinitStream", "beCloseStream"}), 4, false},
        // Everything the program writes fits: the run is complete.
        FileSizeCase{"LimitExactlyAtTheEnd", kSmallChunks, 4100,
                     then(kFourChunks, {"beDeinitStream", "beCloseStream", "beWriteInfoTag"}), 4,
                     true}),
    CaseLabel());

// A run that produces nothing never writes, so even a full medium lets it
// complete; the tag writer's failure there is the library's matter.
TEST_F(FaultTest, FullMediumWithNothingToWriteCompletes) {
    useFullLibrary("samplesPerChunk=25\nchunkBytes=0\nflushBytes=0");
    writeInput("take.wav", inputOfSize(44 + 2 * 100));
    fs::create_symlink("/dev/full", workDir_ / "take.wav.mp3");

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(callNames(loggedCalls()).back(), "beWriteInfoTag");
    EXPECT_TRUE(fs::is_symlink(workDir_ / "take.wav.mp3"));
    expectInputsUnchanged();
}

enum class OutputObstacle {
    linkIntoMissingDirectory,  // the name is a link to missing/take.wav.mp3
    linkToTheInput,            // emptying it would empty the input
    hardLinkToTheInput,
    nameTooLongForTheFileSystem,
    pathTooLongForTheSystem,
};

struct UncreatableCase {
    const char* label;
    std::string argument;
    OutputObstacle obstacle;
    std::vector<std::string> filesLeft;
};

class UncreatableOutputTest : public FaultTest,
                              public ::testing::WithParamInterface<UncreatableCase> {};

// The output is opened after the input, so the input is open when this
// fails; nothing is handed to the library and nothing appears on disk.
TEST_P(UncreatableOutputTest, ReportsTheOutputNameAndCreatesNothing) {
    const UncreatableCase& param = GetParam();
    useFullLibrary();
    const std::string input = inputOfSize(44 + 2 * 100);
    if (param.obstacle == OutputObstacle::pathTooLongForTheSystem) {
        writeDeepInput(param.argument, input);
    } else {
        writeInput(param.argument, input);
    }
    const fs::path outputPath = workDir_ / (param.argument + ".mp3");
    if (param.obstacle == OutputObstacle::linkIntoMissingDirectory) {
        fs::create_symlink("missing/take.wav.mp3", outputPath);
    } else if (param.obstacle == OutputObstacle::linkToTheInput) {
        fs::create_symlink(param.argument, outputPath);
    } else if (param.obstacle == OutputObstacle::hardLinkToTheInput) {
        fs::create_hard_link(workDir_ / param.argument, outputPath);
        rememberInput(param.argument);
    }

    const ProgramRun result = run({param.argument});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error creating file " + param.argument + ".mp3");
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
    EXPECT_EQ(workFiles(), param.filesLeft);
    EXPECT_FALSE(fs::exists(workDir_ / "missing"));
    expectInputsUnchanged();
}

// A path component holds at most 255 bytes and a whole path 4095 on
// Linux: these inputs fit, their outputs do not.
std::string deepName() {
    std::string name;
    while (name.size() + 201 < 4092 - 8) name += std::string(200, 'd') + "/";
    return name + std::string(4092 - name.size(), 'n');
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UncreatableOutputTest,
    ::testing::Values(UncreatableCase{"OutputInAMissingDirectory", "take.wav",
                                      OutputObstacle::linkIntoMissingDirectory,
                                      {"take.wav", "take.wav.mp3"}},
                      UncreatableCase{"OutputLinksToTheInput", "take.wav", OutputObstacle::linkToTheInput,
                                      {"take.wav", "take.wav.mp3"}},
                      UncreatableCase{"OutputIsAHardLinkOfTheInput", "take.wav",
                                      OutputObstacle::hardLinkToTheInput, {"take.wav", "take.wav.mp3"}},
                      UncreatableCase{"NameTooLongForTheFileSystem", nameOfLength(252),
                                      OutputObstacle::nameTooLongForTheFileSystem,
                                      {nameOfLength(252)}},
                      UncreatableCase{"PathTooLongForTheSystem", deepName(),
                                      OutputObstacle::pathTooLongForTheSystem,
                                      {std::string(200, 'd')}}),
    CaseLabel());

}  // namespace
