// The command line: the usage block for anything but one name, and the
// two names derived from that one.

#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "end_to_end_fixture.h"
#include "expected_encoding.h"

namespace {

// Expected text of the whole usage block. The name goes in exactly as the program received it, so
// an empty name leaves two spaces in a row: "Usage:  <filename.wav>".
std::string usageBlock(const std::string& programName) {
    return "Usage: " + programName +
           " <filename.wav>\n"
           "Descr: Short demo to show how to use the vorx_enc.dll library file\n"
           "Note : WAV file is assumed to to have the following parameters\n"
           "     : 44100 Hz, stereo, 16 Bits per sample\n";
}

struct UsageCase {
    const char* label;
    std::string programName;
    std::vector<std::string> arguments;
};

class UsageTest : public EndToEndTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, PrintsUsageAndTouchesNothing) {
    const UsageCase& param = GetParam();
    useFullLibrary();
    // Both inputs exist, so a run that wrongly accepted the first of two names would have
    // something to encode and would leave an extra file behind.
    writeWorkFile("take.wav", inputOfSize(100));
    writeWorkFile("other.wav", inputOfSize(100));

    RunOptions options;
    options.programName = param.programName;
    const ProgramRun result = run(param.arguments, options);

    // Only the low eight bits of an exit status reach the parent, so a program that returns -1 is
    // seen here as 255.
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, usageBlock(param.programName));
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_TRUE(loggedCalls().empty()) << "the library was loaded";
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"other.wav", "take.wav"}));
}

// The names vary only what the program is told it is called. The executable is started by its full
// path, so neither "vorx_demo" nor an empty name has to be resolvable.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageTest,
    ::testing::Values(UsageCase{"NoArgument", "../../bin/vorx_demo", {}},
                      UsageCase{"TwoNames", "../../bin/vorx_demo", {"take.wav", "other.wav"}},
                      UsageCase{"ThreeNames", "../../bin/vorx_demo", {"take.wav", "other.wav", "x"}},
                      UsageCase{"BareProgramName", "vorx_demo", {}},
                      UsageCase{"EmptyProgramName", "", {}}),
    CaseLabel());

// Long names are built from nested directories: a single name component is
// limited to 255 bytes on Linux.
std::string nameOfLength(std::size_t length, const std::string& ending) {
    // For length 600 and ".wav", 596 characters are needed in front: two rounds add 201 each
    // (402), the last adds 194, and the ending makes 600. An ending that already reaches the
    // length is returned alone.
    std::string name;
    while (name.size() + ending.size() < length) {
        const std::size_t room = length - ending.size() - name.size();
        // A directory is added only if at least one character remains for the file name. At
        // exactly 201 a directory would use up the room and leave the ending as the whole name.
        if (room > 201) {
            name += std::string(200, 'd') + "/";
        } else {
            name += std::string(room, 'n');
        }
    }
    return name + ending;
}

struct NameCase {
    const char* label;
    std::string argument;
    std::string outputName;
};

class OutputNameTest : public EndToEndTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OutputNameTest, WritesTheOutputUnderTheDerivedName) {
    const NameCase& param = GetParam();
    // The 100 bytes behind the header are 50 samples, so the encoder is called with 16, 16, 16 and
    // 2.
    useFullLibrary("samplesPerChunk=16\nchunkBytes=5\nflushBytes=3");
    const std::string input = inputOfSize(44 + 100);
    writeWorkFile(param.argument, input);

    const ProgramRun result = run({param.argument});

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const ExpectedEncoding expected = expectEncoding(input, plan());
    EXPECT_EQ(readWorkFile(param.outputName),
              expected.encodedBytes + fake_encoder::infoTagTrailer(plan().handle));
    const std::vector<LoggedCall> tagWriters = callsNamed(loggedCalls(), "beWriteInfoTag");
    ASSERT_EQ(tagWriters.size(), 1u);
    EXPECT_EQ(tagWriters[0]["file"], param.outputName);
}

// With ".mp3" added, 250 characters become 254 and 251 become exactly 255, the longest name
// component. The percent signs would come out changed if a name were ever used as a format string.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, OutputNameTest,
    ::testing::Values(NameCase{"ExtensionKept", "take.wav", "take.wav.mp3"},
                      NameCase{"NoExtension", "take", "take.mp3"},
                      NameCase{"SpacesAndDots", "my take.v2.wav", "my take.v2.wav.mp3"},
                      NameCase{"Subdirectory", "sub/take.wav", "sub/take.wav.mp3"},
                      NameCase{"PercentSigns", "100%take%s%n.wav", "100%take%s%n.wav.mp3"},
                      NameCase{"Of250Characters", std::string(250, 'a'), std::string(250, 'a') + ".mp3"},
                      NameCase{"Of251Characters", std::string(251, 'b'), std::string(251, 'b') + ".mp3"},
                      NameCase{"Of600Characters", nameOfLength(600, ".wav"),
                               nameOfLength(600, ".wav") + ".mp3"}),
    CaseLabel());

TEST_F(CommandLineTest, MissingInputOfALongNameIsReportedInFull) {
    useFullLibrary();
    const std::string name = nameOfLength(600, ".wav");
    // The folders exist, so the only thing missing is the file itself.
    fs::create_directories(workDir_ / fs::path(name).parent_path());

    const ProgramRun result = run({name});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error opening " + name);
    EXPECT_FALSE(workFileExists(name + ".mp3"));
}

}  // namespace
