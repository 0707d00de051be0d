// Runs that fail after the stream is open: the library's failures close
// the stream before the message, the file's failures leave it open, and no
// failed run has its file completed by a tag writer.

#include <string>
#include <vector>

#include "end_to_end_fixture.h"
#include "expected_encoding.h"

namespace {

enum class Output {
    regularFile,
    fullMedium,  // a symbolic link to /dev/full: every write to disk fails
};

struct FailureCase {
    const char* label;
    std::string plan;
    Output output;
    std::string standardError;
    // The calls after beInitStream, in order.
    std::vector<std::string> callsAfterInit;
};

class RunFailureTest : public EndToEndTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunFailureTest, StopsWithTheMessageAndKeepsWhatWasWritten) {
    const FailureCase& param = GetParam();
    useFullLibrary(param.plan);
    const std::string input = inputOfSize(44 + 2 * 100);
    writeWorkFile("take.wav", input);
    if (param.output == Output::fullMedium) fs::create_symlink("/dev/full", workDir_ / "take.wav.mp3");

    const ProgramRun result = run({"take.wav"});
    const ExpectedEncoding expected = expectEncoding(input, plan());
    const std::vector<LoggedCall> calls = loggedCalls();

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, param.standardError);
    std::vector<std::string> order = {"loaded", "beVersion", "beInitStream"};
    order.insert(order.end(), param.callsAfterInit.begin(), param.callsAfterInit.end());
    EXPECT_EQ(callNames(calls), order);

    // The library's failure closes the stream before the message is printed.
    const std::vector<LoggedCall> closes = callsNamed(calls, "beCloseStream");
    if (!closes.empty()) {
        EXPECT_EQ(closes[0]["stderrBytes"], "0");
    }

    if (param.output == Output::regularFile) {
        EXPECT_EQ(readWorkFile("take.wav.mp3"), expected.encodedBytes);
        EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    }
}

const std::vector<std::string> kFourChunks = {"beEncodeChunk", "beEncodeChunk", "beEncodeChunk",
                                              "beEncodeChunk"};

std::vector<std::string> then(std::vector<std::string> calls, std::vector<std::string> more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

INSTANTIATE_TEST_SUITE_P(
    EncodingLoop, RunFailureTest,
    ::testing::Values(
        FailureCase{"EncodeFailsInTheMiddle", "samplesPerChunk=25\nchunkBytes=11\nencodeResult.3=5",
                    Output::regularFile, "beEncodeChunk() failed (5)",
                    {"beEncodeChunk", "beEncodeChunk", "beEncodeChunk", "beCloseStream"}},
        FailureCase{"EncodeFailsAtOnce", "samplesPerChunk=25\nchunkBytes=11\nencodeResult.1=4294967295",
                    Output::regularFile, "beEncodeChunk() failed (4294967295)",
                    {"beEncodeChunk", "beCloseStream"}},
        FailureCase{"FlushFails", "samplesPerChunk=25\nchunkBytes=11\nflushBytes=7\ndeinitResult=7",
                    Output::regularFile, "beExitStream failed (7)",
                    then(kFourChunks, {"beDeinitStream", "beCloseStream"})},
        // Larger than any stdio buffer, so the write itself fails.
        FailureCase{"ChunkWriteFails", "samplesPerChunk=25\noutputBufferSize=1048576\nchunkBytes=1048576",
                    Output::fullMedium, "Output file write error", {"beEncodeChunk"}},
        FailureCase{"FlushWriteFails", "samplesPerChunk=25\noutputBufferSize=1048576\nflushBytes=1048576",
                    Output::fullMedium, "Output file write error",
                    then(kFourChunks, {"beDeinitStream"})},
        // Small enough to stay buffered: only closing the file finds the
        // medium full, and the file is not handed to a tag writer.
        FailureCase{"CloseFindsTheMediumFull", "samplesPerChunk=25\nchunkBytes=10\nflushBytes=3",
                    Output::fullMedium, "Output file write error",
                    then(kFourChunks, {"beDeinitStream", "beCloseStream"})}),
    CaseLabel());

// A directory opens for reading on Linux but cannot be read: that is an
// error, not an empty input, and the output is not completed.
TEST_F(EncodingLoopTest, UnreadableInputIsAnError) {
    useFullLibrary("flushBytes=5");
    fs::create_directory(workDir_ / "take.wav");

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error reading take.wav");
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_EQ(callNames(loggedCalls()),
              (std::vector<std::string>{"loaded", "beVersion", "beInitStream"}));
    EXPECT_EQ(readWorkFile("take.wav.mp3"), "");
}

}  // namespace
