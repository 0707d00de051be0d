// Complete runs: every sample reaches the library once and in order, every
// byte it produces reaches the file, and the calls come in their order.

#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "end_to_end_fixture.h"
#include "expected_encoding.h"

namespace {

// inputSize is the size of the whole file, so a case with samples is written as 44 for the header
// plus two bytes per sample.
struct CompleteRunCase {
    const char* label;
    std::size_t inputSize;
    std::string plan;
};

class CompleteRunTest : public EndToEndTest, public ::testing::WithParamInterface<CompleteRunCase> {};

TEST_P(CompleteRunTest, EncodesEverySampleAndWritesEveryByte) {
    const CompleteRunCase& param = GetParam();
    useFullLibrary(param.plan);
    // The size doubles as the seed: cases of different size get different bytes, and a failing
    // case sees the same bytes again when rerun.
    const std::string input = inputOfSize(param.inputSize, static_cast<unsigned>(param.inputSize));
    writeWorkFile("take.wav", input);

    const ProgramRun result = run({"take.wav"});
    const ExpectedEncoding expected = expectEncoding(input, plan());
    const std::vector<LoggedCall> calls = loggedCalls();

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);

    // The three opening entries and the three closing ones are fixed; only the number of encode
    // calls varies. For 157 samples at 50 per chunk there are four (50, 50, 50 and 7), ten entries
    // in all.
    std::vector<std::string> order = {"loaded", "beVersion", "beInitStream"};
    order.insert(order.end(), expected.chunkSamples.size(), "beEncodeChunk");
    order.insert(order.end(), {"beDeinitStream", "beCloseStream", "beWriteInfoTag"});
    // This has to stop the test on a mismatch: the loops below index the expected chunks by the
    // logged ones and take element 0 of each closing call.
    ASSERT_EQ(callNames(calls), order);

    const std::string handle = std::to_string(plan().handle);
    const std::vector<LoggedCall> chunks = callsNamed(calls, "beEncodeChunk");
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i]["handle"], handle) << "chunk " << i + 1;
        EXPECT_EQ(chunks[i]["samples"], std::to_string(expected.chunkSamples[i])) << "chunk " << i + 1;
        // The sample count alone would not notice samples that were changed, repeated or swapped
        // inside a chunk; the checksum is there for those.
        EXPECT_EQ(chunks[i]["checksum"], expected.chunkChecksums[i]) << "chunk " << i + 1;
    }
    for (const char* name : {"beDeinitStream", "beCloseStream", "beWriteInfoTag"}) {
        EXPECT_EQ(callsNamed(calls, name)[0]["handle"], handle) << name;
    }
    // The full library has the info tag writer, so its trailer follows the encoded bytes even when
    // the input had no samples.
    EXPECT_EQ(readWorkFile("take.wav.mp3"),
              expected.encodedBytes + fake_encoder::infoTagTrailer(plan().handle));
}

// Sizes are chosen around the boundaries. 45 bytes leave half a sample behind the header, so
// nothing is encoded; 44 + 2 * 37 + 1 gives 10, 10, 10 and 7 samples with the odd byte dropped.
// 3000 samples at 1152 per chunk end in a partial 696, and 40000 at 16384 end in 7232. The handles
// 0 and 4294967295 are ordinary values to be passed through, although either could be mistaken for
// a failure mark.
INSTANTIATE_TEST_SUITE_P(
    EncodingLoop, CompleteRunTest,
    ::testing::Values(
        // Nothing behind the header: no encode call, no progress line, the
        // flush at once.
        CompleteRunCase{"EmptyInput", 0, "flushBytes=5"},
        CompleteRunCase{"ShorterThanTheHeader", 43, "flushBytes=5"},
        CompleteRunCase{"HeaderOnly", 44, "flushBytes=5"},
        CompleteRunCase{"HeaderAndAnOddByte", 45, "flushBytes=5"},
        CompleteRunCase{"OneSample", 46, "chunkBytes=3\nflushBytes=5"},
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

// The length counts the header, so 400 bytes of samples end below 100.
TEST_F(EncodingLoopTest, ProgressCountsTheHeaderInTheLength) {
    // 400 bytes are 200 samples, hence four chunks of 100 bytes. The file is 444 bytes long, so
    // the first line shows 100 / 444 = 22.52% and the last 400 / 444 = 90.09%.
    useFullLibrary("samplesPerChunk=50");
    writeWorkFile("take.wav", inputOfSize(44 + 400));

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 0);
    // Each line ends in a carriage return instead of a newline, so on a terminal the next one
    // overwrites it.
    EXPECT_EQ(result.standardOutput, std::string(kDefaultBanner) +
                                         "Done: 22.52%     \r"
                                         "Done: 45.05%     \r"
                                         "Done: 67.57%     \r"
                                         "Done: 90.09%     \r");
}

}  // namespace
