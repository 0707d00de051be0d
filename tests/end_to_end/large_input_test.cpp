// Inputs past 4 GiB: neither the length nor the count of bytes consumed
// may wrap, or the progress line would be wrong.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "end_to_end_fixture.h"
#include "expected_encoding.h"

namespace {

// A sparse file: it takes no room on disk and reads as zeros.
void makeSparseFile(const fs::path& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

TEST_F(EncodingLoopTest, InputLargerThan4GiBShowsItsRealProgress) {
    // Big chunks keep the run short; one byte per chunk keeps the output small.
    constexpr std::uint32_t kSamplesPerChunk = 1u << 26;  // 128 MiB per chunk
    useFullLibrary("samplesPerChunk=" + std::to_string(kSamplesPerChunk) +
                   "\nchunkBytes=1\nflushBytes=1");
    const std::uint64_t inputSize = (std::uint64_t{1} << 32) + 44 + 2 * 1000 + 1;
    makeSparseFile(workDir_ / "take.wav", inputSize);

    const ProgramRun result = run({"take.wav"});

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const ExpectedChunks expected = expectChunks(inputSize, kSamplesPerChunk);
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    const std::vector<LoggedCall> calls = loggedCalls();
    std::vector<std::string> loggedSamples;
    for (const LoggedCall& call : callsNamed(calls, "beEncodeChunk")) {
        loggedSamples.push_back(call["samples"]);
    }
    EXPECT_EQ(loggedSamples, expected.chunkSamples);
    const std::vector<LoggedCall> tags = callsNamed(calls, "beWriteInfoTag");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]["size"], std::to_string(expected.chunkSamples.size() + 1));
}

}  // namespace
