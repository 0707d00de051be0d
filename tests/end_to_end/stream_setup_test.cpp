// Opening the files and the stream, the fixed settings and the buffers.

#include <cstdint>
#include <string>
#include <vector>

#include "end_to_end_fixture.h"

namespace {

// The input is never written. The log ending at beVersion and the empty directory show that the
// input is opened before the output is created or the stream initialised.
TEST_F(StreamSetUpTest, MissingInputCreatesNoOutput) {
    useFullLibrary();

    const ProgramRun result = run({"missing.wav"});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error opening missing.wav");
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_TRUE(workFiles().empty());
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
}

TEST_F(StreamSetUpTest, UncreatableOutputIsReported) {
    useFullLibrary();
    writeWorkFile("take.wav", inputOfSize(100));
    // A directory under the output's name makes opening it for writing fail even for root, whom
    // permission bits would not stop.
    fs::create_directory(workDir_ / "take.wav.mp3");

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error creating file take.wav.mp3");
    // No beInitStream here: the output is opened before the stream.
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
}

struct SetUpFailureCase {
    const char* label;
    std::string plan;
    std::string standardOutputAfterBanner;
    std::string standardError;
};

class SetUpFailureTest : public EndToEndTest,
                         public ::testing::WithParamInterface<SetUpFailureCase> {};

// Each failure after the output was opened: the earlier output is emptied
// and stays, the stream is never closed, and nothing is encoded.
TEST_P(SetUpFailureTest, EmptiesTheOutputAndStops) {
    const SetUpFailureCase& param = GetParam();
    useFullLibrary(param.plan);
    writeWorkFile("take.wav", inputOfSize(1000));
    // Old content gives the check below its meaning: only a run that truncates the file leaves it
    // present and empty.
    writeWorkFile("take.wav.mp3", "an earlier run's output");

    RunOptions options;
    // Linux may grant a request of several GiB as long as the memory is not touched; the
    // out-of-memory cases need it refused.
    options.memoryLimited = true;
    const ProgramRun result = run({"take.wav"}, options);

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardOutput, kDefaultBanner + param.standardOutputAfterBanner);
    EXPECT_EQ(result.standardError, param.standardError);
    ASSERT_TRUE(workFileExists("take.wav.mp3"));
    EXPECT_EQ(readWorkFile("take.wav.mp3"), "");
    EXPECT_EQ(callNames(loggedCalls()),
              (std::vector<std::string>{"loaded", "beVersion", "beInitStream"}));
}

// Result codes are printed unsigned, so 4294967295 must not appear as -1. At 2 bytes a sample,
// 4294967295 samples need 8589934590 bytes, which 32 bits would cut to 4294967294. That case also
// asks for a 16-byte output buffer, so the sample buffer is the one refused.
INSTANTIATE_TEST_SUITE_P(
    StreamSetUp, SetUpFailureTest,
    ::testing::Values(
        SetUpFailureCase{"InitFailsWithCode2", "initResult=2", "", "Error opening encoding stream (2)"},
        SetUpFailureCase{"InitFailsWithLargestCode", "initResult=4294967295", "",
                         "Error opening encoding stream (4294967295)"},
        SetUpFailureCase{"OutputBufferOf4GiB", "outputBufferSize=4294967295", "Out of memory", ""},
        // Twice 2^31 samples: a 32-bit byte count would wrap to 0.
        SetUpFailureCase{"SampleBufferOf4GiB", "samplesPerChunk=2147483648", "Out of memory", ""},
        SetUpFailureCase{"SampleBufferOf8GiB", "samplesPerChunk=4294967295\noutputBufferSize=16",
                         "Out of memory", ""}),
    CaseLabel());

// The record as the table gives it: 32-bit little-endian values at their
// offsets, every other byte zero.
std::string expectedSettingsHex() {
    // Built from offsets rather than from StreamSettings, so a change in that struct's layout
    // shows up as a difference. The last listed field ends at byte 87; bytes 88 to 330 stay zero.
    std::uint8_t record[331] = {};
    const std::pair<int, std::uint32_t> fields[] = {{0, 256}, {4, 1},  {8, 331},  {12, 44100},
                                                    {16, 0},  {20, 1}, {24, 128}, {32, 4},
                                                    {36, 1},  {40, 0}, {44, 0},   {60, 1},
                                                    {64, 1},  {84, 1}};
    for (const auto& [offset, value] : fields) {
        // Lowest byte first whatever the host's byte order: 44100 is 0xac44, so bytes 12 to 15
        // become 44 ac 00 00.
        for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::string text;
    char digits[3];
    for (std::uint8_t byte : record) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// A canonical WAV header for the given format: the program reads none of it.
std::string wavHeader(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
    auto le = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xff);
        return text;
    };
    // Bytes per sample frame: 2 channels of 16 bits give 4, 1 channel of 8 bits gives 1.
    const std::uint32_t blockAlign = channels * bits / 8u;
    // The RIFF size of 36 and the data size of 0 describe a file without samples, even where a
    // case appends sample bytes.
    return "RIFF" + le(36, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2) + le(rate, 4) +
           le(rate * blockAlign, 4) + le(blockAlign, 2) + le(bits, 2) + "data" + le(0, 4);
}

struct SettingsCase {
    const char* label;
    std::string input;
};

class SettingsTest : public EndToEndTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, HandsTheFixedRecordForAnyInput) {
    useFullLibrary();
    writeWorkFile("take.wav", GetParam().input);

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const std::vector<LoggedCall> inits = callsNamed(loggedCalls(), "beInitStream");
    // An ASSERT, because inits[0] below needs an element to read.
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0]["settings"], expectedSettingsHex());
}

// The two headers differ in rate, channels and sample width, so a setting derived from them would
// break the match in at least one case.
INSTANTIATE_TEST_SUITE_P(
    StreamSetUp, SettingsTest,
    ::testing::Values(SettingsCase{"EmptyInput", ""},
                      SettingsCase{"StereoAt44100", wavHeader(44100, 2, 16) + inputOfSize(400)},
                      SettingsCase{"MonoAt8000", wavHeader(8000, 1, 8) + inputOfSize(400)},
                      SettingsCase{"NoHeaderAtAll", inputOfSize(1001)}),
    CaseLabel());

}  // namespace
