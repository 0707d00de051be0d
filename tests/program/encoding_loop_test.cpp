// The loop: every sample reaches the library once and in order, every byte
// it produces reaches the file, the progress line follows; and what ends a
// run early: the library's failures close the stream before the message,
// the file's failures leave it open.

#include <cstdint>
#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "expected_encoding.h"
#include "output_fault.h"
#include "program_fixture.h"

namespace {

struct CompleteRunCase {
    const char* label;
    std::size_t inputSize;
    std::string plan;
};

class CompleteRunTest : public ProgramTest, public ::testing::WithParamInterface<CompleteRunCase> {};

TEST_P(CompleteRunTest, EncodesEverySampleAndWritesEveryByte) {
    const CompleteRunCase& param = GetParam();
    useFullLibrary(param.plan);
    const std::string input = wavInput(param.inputSize - 44, static_cast<unsigned>(param.inputSize));
    writeInput("take.wav", input);
    writeWorkFile("take.wav.mp3", "an earlier run's output");

    const ProgramRun result = run({"take.wav"});
    const ExpectedEncoding expected = expectEncoding(input, plan());
    const std::vector<LoggedCall> calls = loggedCalls();

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    ASSERT_EQ(callNames(calls), initThen(then(chunks(expected.chunkSamples.size()),
                                              {"beDeinitStream", "beCloseStream", "beWriteInfoTag"})));

    const std::string handle = std::to_string(plan().handle);
    const std::vector<LoggedCall> encodes = callsNamed(calls, "beEncodeChunk");
    for (std::size_t i = 0; i < encodes.size(); ++i) {
        EXPECT_EQ(encodes[i]["handle"], handle) << "chunk " << i + 1;
        EXPECT_EQ(encodes[i]["samples"], std::to_string(expected.chunkSamples[i])) << "chunk " << i + 1;
        EXPECT_EQ(encodes[i]["checksum"], expected.chunkChecksums[i]) << "chunk " << i + 1;
    }
    for (const char* name : {"beDeinitStream", "beCloseStream", "beWriteInfoTag"}) {
        EXPECT_EQ(callsNamed(calls, name)[0]["handle"], handle) << name;
    }
    EXPECT_EQ(readWorkFile("take.wav.mp3"),
              expected.encodedBytes + fake_encoder::infoTagTrailer(plan().handle));
}

INSTANTIATE_TEST_SUITE_P(
    EncodingLoop, CompleteRunTest,
    ::testing::Values(
        // Nothing behind the header: no encode call, no progress line, the
        // flush at once. (Inputs shorter than a header are refused.)
        CompleteRunCase{"HeaderOnly", 44, "flushBytes=5"},
        CompleteRunCase{"HeaderAndAnOddByte", 45, "flushBytes=5"},
        CompleteRunCase{"OneSample", 46, "chunkBytes=3\nflushBytes=5"},
        CompleteRunCase{"OneSampleAndAnOddByte", 47, "samplesPerChunk=4\nchunkBytes=3\nflushBytes=2"},
        CompleteRunCase{"OddAcrossChunks", 44 + 2 * 9 + 1, "samplesPerChunk=4\nchunkBytes=3\nflushBytes=2"},
        CompleteRunCase{"OddLengthDropsTheLastByte", 44 + 2 * 37 + 1,
                        "samplesPerChunk=10\nchunkBytes=4\nflushBytes=1"},
        CompleteRunCase{"ExactlyOneChunk", 44 + 2 * 64, "samplesPerChunk=64\nchunkBytes=30"},
        CompleteRunCase{"SeveralChunksLastPartial", 44 + 2 * (3 * 50 + 7),
                        "samplesPerChunk=50\nchunkBytes=20\nflushBytes=9"},
        CompleteRunCase{"OneSamplePerChunk", 44 + 2 * 25, "samplesPerChunk=1\nchunkBytes=2"},
        // Chunks that produce nothing are not written, and still report progress.
        CompleteRunCase{"SomeChunksProduceNothing", 44 + 2 * 40,
                        "samplesPerChunk=8\nchunkBytes=6\nchunkBytes.1=0\nchunkBytes.4=0\nflushBytes=2"},
        CompleteRunCase{"NothingProducedAtAll", 44 + 2 * 40, "samplesPerChunk=8\nchunkBytes=0"},
        CompleteRunCase{"ChunksFillTheOutputBuffer", 44 + 2 * 3000,
                        "samplesPerChunk=1152\noutputBufferSize=1000\nchunkBytes=1000\nflushBytes=1000"},
        CompleteRunCase{"LargeChunksPastTheStdioBuffer", 44 + 2 * 40000,
                        "samplesPerChunk=16384\noutputBufferSize=300000\nchunkBytes=300000"},
        CompleteRunCase{"HandleZero", 44 + 20, "handle=0\nsamplesPerChunk=4\nchunkBytes=1"},
        CompleteRunCase{"HandleOfAllOnes", 44 + 20,
                        "handle=4294967295\nsamplesPerChunk=4\nchunkBytes=1"}),
    CaseLabel());

using EncodingLoopTest = ProgramTest;

// The length counts the header, so 400 bytes of samples end below 100.
TEST_F(EncodingLoopTest, ProgressCountsTheHeaderInTheLength) {
    useFullLibrary("samplesPerChunk=50");
    writeInput("take.wav", wavInput(400));

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, std::string(kDefaultBanner) +
                                         "Done: 22.52%     \r"
                                         "Done: 45.05%     \r"
                                         "Done: 67.57%     \r"
                                         "Done: 90.09%     \r");
}

struct ConsoleCase {
    const char* label;
    bool outputToTerminal;
};

class ConsoleProgressTest : public ProgramTest, public ::testing::WithParamInterface<ConsoleCase> {};

// On a terminal each progress line is shown at once; redirected output is
// left to its buffer. The fake reads how much the program's stdout buffer
// still holds when each call comes in.
TEST_P(ConsoleProgressTest, FlushesEachLineOnlyOnATerminal) {
    useFullLibrary("samplesPerChunk=10\nchunkBytes=3");
    writeInput("take.wav", wavInput(2 * 45));

    RunOptions options;
    if (GetParam().outputToTerminal) options.standardOutput.kind = StreamConnection::Kind::terminal;
    const ProgramRun result = run({"take.wav"}, options);

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    std::vector<std::string> pending;
    for (const LoggedCall& call : loggedCalls()) {
        if (call.name == "beEncodeChunk" || call.name == "beDeinitStream") {
            pending.push_back(call["stdoutPending"]);
        }
    }
    ASSERT_EQ(pending.size(), 6u);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (GetParam().outputToTerminal) {
            EXPECT_EQ(pending[i], "0") << "call " << i + 1 << " found output still buffered";
        } else {
            EXPECT_NE(pending[i], "0") << "call " << i + 1;
        }
    }
    EXPECT_NE(result.standardOutput.find("Done: 59.70%     \r"), std::string::npos)
        << result.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(EncodingLoop, ConsoleProgressTest,
                         ::testing::Values(ConsoleCase{"Terminal", true},
                                           ConsoleCase{"RedirectedToAFile", false}),
                         CaseLabel());

struct LargeSizeCase {
    const char* label;
    std::uint64_t size;
};

class LargeInputTest : public ProgramTest, public ::testing::WithParamInterface<LargeSizeCase> {};

// Inputs around the 32-bit boundaries: neither the length nor the count of
// bytes consumed may wrap, or the progress line would be wrong. The inputs
// are sparse and the library answers each 128 MiB chunk with one byte, so
// the run costs little more than reading the file.
TEST_P(LargeInputTest, ShowsItsRealProgressAndFinishes) {
    constexpr std::uint32_t kSamplesPerChunk = 1u << 26;
    const std::uint64_t size = GetParam().size;
    useFullLibrary("samplesPerChunk=" + std::to_string(kSamplesPerChunk) + "\nchunkBytes=1\nflushBytes=1");
    writeSparseInput("take.wav", size);

    const ProgramRun result = run({"take.wav"});

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const ExpectedChunks expected = expectChunks(size, kSamplesPerChunk);
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    const std::vector<LoggedCall> calls = loggedCalls();
    std::vector<std::string> loggedSamples;
    for (const LoggedCall& call : callsNamed(calls, "beEncodeChunk")) loggedSamples.push_back(call["samples"]);
    EXPECT_EQ(loggedSamples, expected.chunkSamples);
    // The tag writer finds one byte per chunk and one of the flush; its tag follows.
    const std::vector<LoggedCall> tags = callsNamed(calls, "beWriteInfoTag");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]["size"], std::to_string(expected.chunkSamples.size() + 1));
    EXPECT_EQ(fs::file_size(workDir_ / "take.wav.mp3"),
              expected.chunkSamples.size() + 1 + fake_encoder::infoTagTrailer(plan().handle).size());
}

INSTANTIATE_TEST_SUITE_P(
    EncodingLoopFaults, LargeInputTest,
    ::testing::Values(LargeSizeCase{"LargestSigned32BitLength", (std::uint64_t{1} << 31) - 1},
                      LargeSizeCase{"Of2GiB", std::uint64_t{1} << 31},
                      LargeSizeCase{"Of4GiBAndOneSample", (std::uint64_t{1} << 32) + 46},
                      LargeSizeCase{"Of4GiBAndMoreWithAnOddByte", (std::uint64_t{1} << 32) + 44 + 2 * 1000 + 1}),
    CaseLabel());

// The library's faults at every point of the loop: each failing result at
// the first, a middle and the last chunk and at the flush, with the call
// producing nothing or exactly a full buffer. A failure closes the stream
// before its message, keeps every byte written before it and none of the
// failed call's, and the file gets no tag. (A failing stream opening is
// the set-up's.)

// 3 x 25 + 10 samples: four chunks, the last one short.
constexpr std::size_t kInputSize = 44 + 2 * (3 * 25 + 10);
constexpr std::uint32_t kChunks = 4;
constexpr std::uint32_t kBufferSize = 4096;

enum class Point { firstChunk, middleChunk, lastChunk, flush };

struct LibraryFaultCase {
    std::string label;
    Point point;
    ResultCode result;
    std::uint32_t bytesProduced;
};

std::string planFor(const LibraryFaultCase& fault) {
    const std::string plan = "samplesPerChunk=25\noutputBufferSize=" + std::to_string(kBufferSize) +
                             "\nchunkBytes=7\nflushBytes=5\n";
    const std::string code = std::to_string(fault.result);
    const std::string bytes = std::to_string(fault.bytesProduced);
    switch (fault.point) {
        case Point::firstChunk:
            return plan + "encodeResult.1=" + code + "\nchunkBytes.1=" + bytes;
        case Point::middleChunk:
            return plan + "encodeResult.2=" + code + "\nchunkBytes.2=" + bytes;
        case Point::lastChunk:
            return plan + "encodeResult.4=" + code + "\nchunkBytes.4=" + bytes;
        case Point::flush:
            return plan + "deinitResult=" + code + "\nflushBytes=" + bytes;
    }
    return plan;
}

std::vector<std::string> expectedCalls(const LibraryFaultCase& fault) {
    if (fault.result == 0) return then(chunks(kChunks), {"beDeinitStream", "beCloseStream", "beWriteInfoTag"});
    switch (fault.point) {
        case Point::firstChunk:
            return then(chunks(1), {"beCloseStream"});
        case Point::middleChunk:
            return then(chunks(2), {"beCloseStream"});
        case Point::lastChunk:
            return then(chunks(kChunks), {"beCloseStream"});
        case Point::flush:
            return then(chunks(kChunks), {"beDeinitStream", "beCloseStream"});
    }
    return {};
}

std::string expectedMessage(const LibraryFaultCase& fault) {
    if (fault.result == 0) return "";
    const std::string code = std::to_string(fault.result);
    return fault.point == Point::flush ? "beExitStream failed (" + code + ")"
                                       : "beEncodeChunk() failed (" + code + ")";
}

class LibraryFaultTest : public ProgramTest, public ::testing::WithParamInterface<LibraryFaultCase> {};

TEST_P(LibraryFaultTest, EndsAsTheFaultRequires) {
    const LibraryFaultCase& fault = GetParam();
    useFullLibrary(planFor(fault));
    const std::string input = wavInput(kInputSize - 44, 7);
    writeInput("take.wav", input);
    writeWorkFile("take.wav.mp3", "an earlier run's output");

    const ProgramRun result = run({"take.wav"});
    const ExpectedEncoding expected = expectEncoding(input, plan());
    const std::vector<LoggedCall> calls = loggedCalls();
    const bool failed = fault.result != 0;

    ASSERT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(result.exitStatus, failed ? 255 : 0);
    EXPECT_EQ(result.standardError, expectedMessage(fault));
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    EXPECT_EQ(callNames(calls), initThen(expectedCalls(fault)));
    const std::vector<LoggedCall> closes = callsNamed(calls, "beCloseStream");
    if (failed && !closes.empty()) {
        EXPECT_EQ(closes[0]["stderrBytes"], "0") << "the stream was closed after the message";
    }

    // The earlier output is gone as soon as the file was opened.
    const std::string tag = failed ? "" : fake_encoder::infoTagTrailer(plan().handle);
    EXPECT_TRUE(readWorkFile("take.wav.mp3") == expected.encodedBytes + tag) << "the output holds other bytes";
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav", "take.wav.mp3"}));
}

std::vector<LibraryFaultCase> allLibraryFaults() {
    const std::pair<const char*, ResultCode> results[] = {
        {"Succeeds", 0}, {"Fails1", 1}, {"Fails256", 256}, {"Fails2147483648", 2147483648u},
        {"Fails4294967295", 4294967295u}};
    const std::pair<const char*, Point> points[] = {{"AtTheFirstChunk", Point::firstChunk},
                                                    {"AtAMiddleChunk", Point::middleChunk},
                                                    {"AtTheLastChunk", Point::lastChunk},
                                                    {"AtTheFlush", Point::flush}};
    const std::pair<const char*, std::uint32_t> sizes[] = {{"WithNothing", 0},
                                                           {"WithAFullBuffer", kBufferSize}};
    std::vector<LibraryFaultCase> faults;
    for (const auto& [resultName, code] : results) {
        for (const auto& [pointName, point] : points) {
            for (const auto& [sizeName, size] : sizes) {
                faults.push_back({std::string(resultName) + pointName + sizeName, point, code, size});
            }
        }
    }
    return faults;
}

INSTANTIATE_TEST_SUITE_P(EncodingLoopFaults, LibraryFaultTest, ::testing::ValuesIn(allLibraryFaults()),
                         CaseLabel());

constexpr std::uint64_t kMiB = 1u << 20;

INSTANTIATE_TEST_SUITE_P(
    EncodingLoopFaults, OutputFaultTest,
    ::testing::Values(
        OutputFaultCase{"ChunkWriteOnAFullMedium", kMegabyteChunks, OutputMedium::full, kNoLimit, chunks(1),
                        ProgressLines{0}, RunEnd::fails},
        // The program must not be a reader of its own FIFO, or its writes
        // would wait for ever once the pipe is full.
        OutputFaultCase{"FifoReaderLeavesInTheFirstChunk", kMegabyteChunks, OutputMedium::fifoReaderLeaves, 100,
                        chunks(1), ProgressLines{0}, RunEnd::fails},
        OutputFaultCase{"LimitInTheFirstChunk", kMegabyteChunks, OutputMedium::sizeLimited, kMiB / 2, chunks(1),
                        ProgressLines{0}, RunEnd::fails},
        OutputFaultCase{"LimitInTheMiddle", kMegabyteChunks, OutputMedium::sizeLimited, 2 * kMiB + kMiB / 2,
                        chunks(3), ProgressLines{2}, RunEnd::fails},
        // Every byte of the first two chunks is on disk; the third has no room.
        OutputFaultCase{"LimitAtAChunkBoundary", kMegabyteChunks, OutputMedium::sizeLimited, 2 * kMiB,
                        chunks(3), ProgressLines{2}, RunEnd::fails},
        OutputFaultCase{"FlushWriteOnAFullMedium",
                        "samplesPerChunk=25\noutputBufferSize=1048576\nflushBytes=1048576",
                        OutputMedium::full, kNoLimit, then(chunks(4), {"beDeinitStream"}), ProgressLines{4},
                        RunEnd::fails},
        OutputFaultCase{"LimitInTheFlush", std::string(kMegabyteChunks) + "flushBytes=1048576",
                        OutputMedium::sizeLimited, 4 * kMiB + kMiB / 2, then(chunks(4), {"beDeinitStream"}),
                        ProgressLines{4}, RunEnd::fails}),
    CaseLabel());

struct LeavingReaderCase {
    const char* label;
    bool onStandardError;
    std::size_t readerTakes;
    std::string plan;
};

class LeavingReaderTest : public ProgramTest, public ::testing::WithParamInterface<LeavingReaderCase> {};

// A console reader that goes away ("| head -c 10", "| grep -q version")
// makes the next console write fail; the run goes on, its file is complete
// and the exit status is the conversion's. Enough progress lines to
// overflow standard output's buffer during the loop.
TEST_P(LeavingReaderTest, LeavesTheRunAsItWouldBe) {
    const LeavingReaderCase& param = GetParam();
    useFullLibrary(param.plan);
    const std::string input = inputOfManySmallChunks();
    writeInput("take.wav", input);
    StreamConnection leaving{StreamConnection::Kind::leavingReader};
    leaving.readerTakes = param.readerTakes;
    RunOptions options;
    (param.onStandardError ? options.standardError : options.standardOutput) = leaving;

    const ProgramRun result = run({"take.wav"}, options);
    const ExpectedEncoding expected = expectEncoding(input, plan());

    ASSERT_EQ(result.terminatingSignal, 0);
    const bool complete = !expected.encodeFailed;
    EXPECT_EQ(result.exitStatus, complete ? 0 : 255);
    const std::string console =
        param.onStandardError ? "beEncodeChunk() failed (5)" : kDefaultBanner + expected.progress;
    EXPECT_EQ(param.onStandardError ? result.standardError : result.standardOutput,
              console.substr(0, param.readerTakes));
    EXPECT_EQ(readWorkFile("take.wav.mp3"),
              expected.encodedBytes + (complete ? fake_encoder::infoTagTrailer(plan().handle) : ""));
    EXPECT_EQ(callNames(loggedCalls()).back(), complete ? "beWriteInfoTag" : "beCloseStream");
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav", "take.wav.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(
    EncodingLoopFaults, LeavingReaderTest,
    ::testing::Values(
        LeavingReaderCase{"OutputReaderTakesNothing", false, 0, kManySmallChunks},
        LeavingReaderCase{"OutputReaderTakesTenBytes", false, 10, kManySmallChunks},
        LeavingReaderCase{"ErrorReaderGoneBeforeTheMessage", true, 0,
                          std::string(kManySmallChunks) + "encodeResult.300=5"}),
    CaseLabel());

using EncodingLoopFaults = ProgramTest;

// A file that opens but cannot be read is an error, not an empty input,
// and it shows in the header, before the output is created. The program's
// own memory as a file cannot be read at the low addresses where its
// header would be (EIO).
TEST_F(EncodingLoopFaults, UnreadableInputIsAnError) {
    useFullLibrary("flushBytes=5");
    fs::create_symlink("/proc/self/mem", workDir_ / "take.wav");

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error reading take.wav");
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav -> /proc/self/mem"}));
}

}  // namespace
