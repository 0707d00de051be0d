// The library's faults at every point of a run: each failing result at the
// stream's opening, at the first, a middle and the last chunk and at the
// flush, with the call producing nothing or exactly a full buffer. A
// failure closes the stream before its message, keeps every byte written
// before it and none of the failed call's, and the file gets no tag.

#include <cstdint>
#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "expected_encoding.h"
#include "fault_fixture.h"

namespace {

// 3 x 25 + 10 samples: four chunks, the last one short.
constexpr std::size_t kInputSize = 44 + 2 * (3 * 25 + 10);
constexpr std::uint32_t kChunks = 4;
// Both the plan's outputBufferSize and the byte count of the WithAFullBuffer cases, so such a call
// fills the buffer to its last byte.
constexpr std::uint32_t kBufferSize = 4096;

enum class Point { init, firstChunk, middleChunk, lastChunk, flush };

// One run's fault. Result 0 is the successful control, and bytesProduced is what the call at point
// reports even when it fails; planFor ignores it for init.
struct LibraryFaultCase {
    std::string label;
    Point point;
    ResultCode result;
    std::uint32_t bytesProduced;
};

// Chunk numbers after the dot count from 1, so the last chunk is 4, equal to kChunks; a change to
// kInputSize or samplesPerChunk must be carried over to them. The common part ends in a newline so
// that the appended setting starts its own line. For middleChunk, result 1 and 4096 bytes, it
// appends encodeResult.2=1 and chunkBytes.2=4096.
std::string planFor(const LibraryFaultCase& fault) {
    std::string plan = "samplesPerChunk=25\noutputBufferSize=" + std::to_string(kBufferSize) +
                       "\nchunkBytes=7\nflushBytes=5\n";
    const std::string code = std::to_string(fault.result);
    const std::string bytes = std::to_string(fault.bytesProduced);
    switch (fault.point) {
        case Point::init:
            return plan + "initResult=" + code;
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

// Counts the failing call itself, so a fault at middleChunk gives 2. A flush fault comes after all
// four chunks.
std::uint32_t chunksReached(Point point) {
    switch (point) {
        case Point::init:
            return 0;
        case Point::firstChunk:
            return 1;
        case Point::middleChunk:
            return 2;
        case Point::lastChunk:
        case Point::flush:
            return kChunks;
    }
    return 0;
}

// A failed init ends the list at beInitStream, with no close. A failed chunk goes straight to
// beCloseStream and skips beDeinitStream, while a failed flush is still followed by the close.
// Only a successful run reaches beWriteInfoTag. Failing at firstChunk gives loaded, beVersion,
// beInitStream, beEncodeChunk, beCloseStream.
std::vector<std::string> expectedCalls(const LibraryFaultCase& fault) {
    std::vector<std::string> calls = {"loaded", "beVersion", "beInitStream"};
    if (fault.point == Point::init && fault.result != 0) return calls;
    const bool failed = fault.result != 0;
    const std::uint32_t chunks = failed ? chunksReached(fault.point) : kChunks;
    calls.insert(calls.end(), chunks, "beEncodeChunk");
    if (failed && fault.point != Point::flush) {
        calls.push_back("beCloseStream");
        return calls;
    }
    calls.push_back("beDeinitStream");
    calls.push_back("beCloseStream");
    if (!failed) calls.push_back("beWriteInfoTag");
    return calls;
}

// The code appears as a positive decimal, so 4294967295 must not come out as -1. The default
// branch serves the three chunk points, whose message does not tell which chunk failed.
std::string expectedMessage(const LibraryFaultCase& fault) {
    const std::string code = std::to_string(fault.result);
    if (fault.result == 0) return "";
    switch (fault.point) {
        case Point::init:
            return "Error opening encoding stream (" + code + ")";
        case Point::flush:
            return "beExitStream failed (" + code + ")";
        default:
            return "beEncodeChunk() failed (" + code + ")";
    }
}

class LibraryFaultTest : public FaultTest, public ::testing::WithParamInterface<LibraryFaultCase> {};

TEST_P(LibraryFaultTest, EndsAsTheFaultRequires) {
    const LibraryFaultCase& fault = GetParam();
    useFullLibrary(planFor(fault));
    const std::string input = inputOfSize(kInputSize, 7);
    writeInput("take.wav", input);
    // Leftovers of this older output would break the byte comparison below, so the run has to
    // truncate the file.
    writeWorkFile("take.wav.mp3", "an earlier run's output");

    const ProgramRun result = run({"take.wav"});
    const ExpectedEncoding expected = expectEncoding(input, plan());
    const std::vector<LoggedCall> calls = loggedCalls();
    const bool failed = fault.result != 0;

    ASSERT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(result.exitStatus, failed ? 255 : 0);
    EXPECT_EQ(result.standardError, expectedMessage(fault));
    // A failed init ends the run before any chunk, so progress and bytes are set to empty here
    // instead of being taken from expected.
    const std::string progress = fault.point == Point::init && failed ? "" : expected.progress;
    EXPECT_EQ(result.standardOutput, kDefaultBanner + progress);
    EXPECT_EQ(callNames(calls), expectedCalls(fault));
    const std::vector<LoggedCall> closes = callsNamed(calls, "beCloseStream");
    if (failed && !closes.empty()) {
        EXPECT_EQ(closes[0]["stderrBytes"], "0") << "the stream was closed after the message";
    }

    // The earlier output is gone as soon as the file was opened.
    const std::string tag = failed ? "" : fake_encoder::infoTagTrailer(plan().handle);
    const std::string written = fault.point == Point::init && failed ? "" : expected.encodedBytes;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the raw bytes, as EXPECT_EQ
    // would.
    EXPECT_TRUE(readWorkFile("take.wav.mp3") == written + tag) << "the output holds other bytes";
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"take.wav", "take.wav.mp3"}));
    expectInputsUnchanged();
}

// Builds 44 cases: five results at four points with two sizes make 40, and each of the four
// failing results adds one at init. 256 has a zero low byte, and the two largest codes have the
// top bit of 32 set, so a result cut to 8 bits or printed as signed shows up.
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
        if (code != 0) faults.push_back({std::string(resultName) + "AtInit", Point::init, code, 0});
        for (const auto& [pointName, point] : points) {
            for (const auto& [sizeName, size] : sizes) {
                faults.push_back({std::string(resultName) + pointName + sizeName, point, code, size});
            }
        }
    }
    return faults;
}

INSTANTIATE_TEST_SUITE_P(Faults, LibraryFaultTest, ::testing::ValuesIn(allLibraryFaults()), CaseLabel());

struct MemoryCase {
    const char* label;
    std::string plan;
};

class BufferRequestTest : public FaultTest, public ::testing::WithParamInterface<MemoryCase> {};

// Under an address-space limit of 1 GiB: the request fails, the message
// goes to standard output after the banner, the stream stays open.
TEST_P(BufferRequestTest, TooLargeARequestIsOutOfMemory) {
    useFullLibrary(GetParam().plan);
    writeInput("take.wav", inputOfSize(1000));
    writeWorkFile("take.wav.mp3", "an earlier run's output");

    RunOptions options;
    options.memoryLimited = true;
    const ProgramRun result = run({"take.wav"}, options);

    ASSERT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardOutput, kDefaultBanner + std::string("Out of memory"));
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion", "beInitStream"}));
    // The output was already opened and emptied when the request failed, so the earlier run's
    // bytes are gone and nothing replaced them.
    EXPECT_EQ(readWorkFile("take.wav.mp3"), "");
    expectInputsUnchanged();
}

// 1 GiB is 1073741824 bytes. An output buffer of 1073741825 is one byte more; 536870913 samples at
// 2 bytes each need 1073741826. For 4294967295 samples the byte count, 8589934590, no longer fits
// in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Faults, BufferRequestTest,
    ::testing::Values(MemoryCase{"BothTooLarge", "outputBufferSize=4294967295\nsamplesPerChunk=4294967295"},
                      MemoryCase{"OutputBufferJustPastTheLimit", "outputBufferSize=1073741825"},
                      MemoryCase{"SampleBufferJustPastTheLimit", "samplesPerChunk=536870913"}),
    CaseLabel());

}  // namespace
