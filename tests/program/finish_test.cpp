// The finish: the stream is closed, the output file closed and complete on
// disk, and only then does the library's tag writer get it by name. A file
// whose last bytes cannot be written is not handed to it.

#include <memory>
#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "expected_encoding.h"
#include "fifo_peer.h"
#include "output_fault.h"
#include "program_fixture.h"

namespace {

struct TagWriterCase {
    const char* label;
    std::string variant;
    std::string tagWriter;  // the entry point that completes the file
};

class TagWriterTest : public ProgramTest, public ::testing::WithParamInterface<TagWriterCase> {};

// The tag writer comes last, gets the closed stream's handle (if it takes
// one) and finds the output file closed and complete on disk.
TEST_P(TagWriterTest, CompletesTheClosedFileByName) {
    const TagWriterCase& param = GetParam();
    installLibrary(param.variant, LibraryPlace::besideProgram);
    writePlan("samplesPerChunk=10\nchunkBytes=50\nflushBytes=20\nhandle=3000000000");
    const std::string input = wavInput(50);
    writeInput("take.wav", input);

    const ProgramRun result = run({"take.wav"});

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const std::vector<LoggedCall> calls = loggedCalls();
    ASSERT_FALSE(calls.empty());
    const LoggedCall& last = calls.back();
    EXPECT_EQ(last.name, param.tagWriter);
    EXPECT_EQ(callsNamed(calls, "beWriteInfoTag").size() + callsNamed(calls, "beWriteVBRHeader").size(), 1u);
    EXPECT_EQ(last["file"], "take.wav.mp3");
    EXPECT_EQ(last["open"], "0") << "the output file is still open";
    const ExpectedEncoding expected = expectEncoding(input, plan());
    EXPECT_EQ(last["size"], std::to_string(expected.encodedBytes.size()));
    const bool infoTag = param.tagWriter == "beWriteInfoTag";
    if (infoTag) {
        EXPECT_EQ(last["handle"], "3000000000");
    }
    const std::string trailer =
        infoTag ? fake_encoder::infoTagTrailer(plan().handle) : fake_encoder::vbrHeaderTrailer();
    EXPECT_EQ(readWorkFile("take.wav.mp3"), expected.encodedBytes + trailer);
}

INSTANTIATE_TEST_SUITE_P(
    Finish, TagWriterTest,
    ::testing::Values(TagWriterCase{"InfoTagPresent", "full", "beWriteInfoTag"},
                      TagWriterCase{"InfoTagMissing", "no_info_tag", "beWriteVBRHeader"}),
    CaseLabel());

using FinishTest = ProgramTest;

// An output FIFO: every encoded byte reaches its reader, which sees the end
// of them at the close; then the tag writer gets the name as usual. The
// library leaves a FIFO alone (the test double as the real library does),
// so the run ends with status 0 and nothing waits.
TEST_F(FinishTest, AnOutputFifoGetsEveryByteAndTheRunEnds) {
    useFullLibrary("samplesPerChunk=10\nchunkBytes=50\nflushBytes=20");
    const std::string input = wavInput(2 * 95);
    writeInput("take.wav", input);
    const std::unique_ptr<FifoPeer> reader = FifoPeer::reader(makeFifo("take.wav.mp3"));

    const ProgramRun result = run({"take.wav"});
    const std::string delivered = reader->finish();
    const ExpectedEncoding expected = expectEncoding(input, plan());
    const std::vector<LoggedCall> calls = loggedCalls();

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    EXPECT_TRUE(delivered == expected.encodedBytes) << delivered.size() << " bytes delivered";
    ASSERT_EQ(callNames(calls), initThen(then(chunks(expected.chunkSamples.size()),
                                              {"beDeinitStream", "beCloseStream", "beWriteInfoTag"})));
    EXPECT_EQ(calls.back()["file"], "take.wav.mp3");
    EXPECT_EQ(calls.back()["open"], "0") << "the output is still open";
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav", "take.wav.mp3"}));
}

// The bytes still in the stream's buffer reach the file only as it closes.
INSTANTIATE_TEST_SUITE_P(
    FinishFaults, OutputFaultTest,
    ::testing::Values(
        OutputFaultCase{"CloseFindsTheMediumFull", "samplesPerChunk=25\nchunkBytes=10\nflushBytes=3",
                        OutputMedium::full, kNoLimit, then(chunks(4), {"beDeinitStream", "beCloseStream"}),
                        ProgressLines{4}, RunEnd::fails},
        OutputFaultCase{"LimitInTheLastBufferedBytes", kSmallChunks, OutputMedium::sizeLimited, 4096,
                        then(chunks(4), {"beDeinitStream", "beCloseStream"}), ProgressLines{4}, RunEnd::fails},
        // Everything the program writes fits: the run is complete.
        OutputFaultCase{"LimitExactlyAtTheEnd", kSmallChunks, OutputMedium::sizeLimited, 4100,
                        then(chunks(4), {"beDeinitStream", "beCloseStream", "beWriteInfoTag"}), ProgressLines{4},
                        RunEnd::completes},
        // A run that produces nothing never writes, so even a full medium
        // lets it complete; the tag writer's failure there is the library's.
        OutputFaultCase{"FullMediumWithNothingToWrite", "samplesPerChunk=25\nchunkBytes=0\nflushBytes=0",
                        OutputMedium::full, kNoLimit,
                        then(chunks(4), {"beDeinitStream", "beCloseStream", "beWriteInfoTag"}), ProgressLines{4},
                        RunEnd::completes}),
    CaseLabel());

}  // namespace
