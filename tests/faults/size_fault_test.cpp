// Input sizes around the header and around the 32-bit boundaries. The
// large inputs are sparse and the library answers each 128 MiB chunk with
// one byte, so the run costs little more than reading the file.

#include <cstdint>
#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "expected_encoding.h"
#include "fault_fixture.h"

namespace {

struct SmallSizeCase {
    const char* label;
    std::size_t size;
};

class SmallInputTest : public FaultTest, public ::testing::WithParamInterface<SmallSizeCase> {};

TEST_P(SmallInputTest, ConvertsWholeSamplesOnly) {
    useFullLibrary("samplesPerChunk=4\nchunkBytes=3\nflushBytes=2");
    const std::string input = inputOfSize(GetParam().size);
    writeInput("take.wav", input);
    writeWorkFile("take.wav.mp3", "an earlier run's output");

    const ProgramRun result = run({"take.wav"});
    const ExpectedEncoding expected = expectEncoding(input, plan());

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    EXPECT_EQ(callsNamed(loggedCalls(), "beEncodeChunk").size(), expected.chunkSamples.size());
    EXPECT_EQ(readWorkFile("take.wav.mp3"),
              expected.encodedBytes + fake_encoder::infoTagTrailer(plan().handle));
    expectInputsUnchanged();
}

// Sizes 1 and 2 end inside the 44-byte header, and the run must still succeed. 47 is the header,
// one sample and a byte left over. The last is 63 bytes: nine samples go out as 4, 4 and 1, giving
// 3 x 3 + 2 = 11 bytes before the tag, and the odd byte is not encoded.
INSTANTIATE_TEST_SUITE_P(Faults, SmallInputTest,
                         ::testing::Values(SmallSizeCase{"OneByte", 1}, SmallSizeCase{"TwoBytes", 2},
                                           SmallSizeCase{"OneSampleAndAnOddByte", 47},
                                           SmallSizeCase{"OddAcrossChunks", 44 + 2 * 9 + 1}),
                         CaseLabel());

constexpr std::uint32_t kLargeChunkSamples = 1u << 26;  // 128 MiB of samples

struct LargeSizeCase {
    const char* label;
    std::uint64_t size;
};

class LargeInputTest : public FaultTest, public ::testing::WithParamInterface<LargeSizeCase> {};

// Expected chunks are worked out from the size alone, so the test never holds the input in memory.
// These inputs exceed kLargestHashedFile, so their fingerprints rest on size, times, blocks and
// mode.
TEST_P(LargeInputTest, ShowsItsRealProgressAndFinishes) {
    const std::uint64_t size = GetParam().size;
    useFullLibrary("samplesPerChunk=" + std::to_string(kLargeChunkSamples) +
                   "\nchunkBytes=1\nflushBytes=1");
    writeSparseInput("take.wav", size);

    const ProgramRun result = run({"take.wav"});

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const ExpectedChunks expected = expectChunks(size, kLargeChunkSamples);
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    std::vector<std::string> loggedSamples;
    for (const LoggedCall& call : callsNamed(loggedCalls(), "beEncodeChunk")) {
        loggedSamples.push_back(call["samples"]);
    }
    EXPECT_EQ(loggedSamples, expected.chunkSamples);
    // One byte per chunk, one for the flush, then the tag.
    EXPECT_EQ(fs::file_size(workDir_ / "take.wav.mp3"),
              expected.chunkSamples.size() + 1 + fake_encoder::infoTagTrailer(plan().handle).size());
    expectInputsUnchanged();
}

// The first two sizes lie on either side of the signed 32-bit limit, and both give 16 chunks. The
// third wraps to 46 in 32 bits, which would look like a header and one sample; in full it holds
// 2147483649 samples, so 32 whole chunks and one of a single sample. Its output is 33 + 1 = 34
// bytes before the tag.
INSTANTIATE_TEST_SUITE_P(
    Faults, LargeInputTest,
    ::testing::Values(LargeSizeCase{"LargestSigned32BitLength", (std::uint64_t{1} << 31) - 1},
                      LargeSizeCase{"Of2GiB", std::uint64_t{1} << 31},
                      LargeSizeCase{"Of4GiBAndOneSample", (std::uint64_t{1} << 32) + 46}),
    CaseLabel());

}  // namespace
