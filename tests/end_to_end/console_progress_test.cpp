// On a terminal each progress line is shown at once; redirected output is
// left to its buffer. The fake reads how much the program's stdout buffer
// still holds when each call comes in.

#include <string>
#include <vector>

#include "end_to_end_fixture.h"

namespace {

struct ConsoleCase {
    const char* label;
    bool outputToTerminal;
};

class ConsoleProgressTest : public EndToEndTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleProgressTest, FlushesEachLineOnlyOnATerminal) {
    useFullLibrary("samplesPerChunk=10\nchunkBytes=3");
    writeWorkFile("take.wav", inputOfSize(44 + 2 * 45));

    RunOptions options;
    options.outputToTerminal = GetParam().outputToTerminal;
    const ProgramRun result = run({"take.wav"}, options);

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const std::vector<LoggedCall> calls = loggedCalls();
    std::vector<std::string> pending;
    for (const LoggedCall& call : calls) {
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

}  // namespace
