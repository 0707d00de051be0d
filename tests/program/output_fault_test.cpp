// An output that stops taking bytes, in the loop's chunks and flush (the
// rows in encoding_loop_test.cpp) or only as the file closes (the rows in
// finish_test.cpp). Every byte that fit is kept, in order; a run that lost
// one fails with the write error, and its file gets no tag.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expected_encoding.h"
#include "fifo_peer.h"
#include "output_fault.h"
#include "program_fixture.h"

const char* const kMegabyteChunks = "samplesPerChunk=25\noutputBufferSize=1048576\nchunkBytes=1048576\n";
const char* const kSmallChunks = "samplesPerChunk=25\nchunkBytes=1000\nflushBytes=100\n";

TEST_P(OutputFaultTest, KeepsEveryByteThatFits) {
    const OutputFaultCase& param = GetParam();
    useFullLibrary(param.plan);
    const std::string input = wavInput(2 * 100);
    writeInput("take.wav", input);
    RunOptions options;
    std::unique_ptr<FifoPeer> reader;
    if (param.medium == OutputMedium::full) {
        fs::create_symlink("/dev/full", workDir_ / "take.wav.mp3");
    } else if (param.medium == OutputMedium::fifoReaderLeaves) {
        reader = FifoPeer::reader(makeFifo("take.wav.mp3"), static_cast<std::size_t>(param.limit));
    } else {
        writeWorkFile("take.wav.mp3", "an earlier run's output, longer than nothing");
        options.fileSizeLimited = true;
        options.fileSizeLimit = param.limit;
    }

    const ProgramRun result = run({"take.wav"}, options);
    const std::string delivered = reader ? reader->finish() : "";
    const ExpectedEncoding expected = expectEncoding(input, plan());
    const std::vector<LoggedCall> calls = loggedCalls();

    ASSERT_EQ(result.terminatingSignal, 0);
    const bool completes = param.end == RunEnd::completes;
    EXPECT_EQ(result.exitStatus, completes ? 0 : 255);
    EXPECT_EQ(result.standardError, completes ? "" : "Output file write error");
    EXPECT_EQ(result.standardOutput,
              kDefaultBanner + firstProgressLines(expected.progress, param.progressLines.count));
    EXPECT_EQ(callNames(calls), initThen(param.callsAfterInit));
    const std::vector<LoggedCall> closes = callsNamed(calls, "beCloseStream");
    if (!closes.empty()) {
        EXPECT_EQ(closes[0]["stderrBytes"], "0") << "the stream was closed after the message";
    }
    if (param.medium == OutputMedium::full) {
        EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav", "take.wav.mp3 -> /dev/full"}));
        return;
    }
    // Exactly the bytes up to the limit: none lost, none after a gap. The
    // tag writer's own trailer does not fit either, and is no fault of ours.
    const std::string output = reader ? delivered : readWorkFile("take.wav.mp3");
    ASSERT_LE(param.limit, expected.encodedBytes.size());
    EXPECT_EQ(output.size(), param.limit);
    EXPECT_TRUE(output == expected.encodedBytes.substr(0, param.limit)) << "the kept bytes differ";
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav", "take.wav.mp3"}));
}

