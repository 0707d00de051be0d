// Names as the user may type them reach the file system and every message
// byte for byte: nothing in them is an option, a directive or a character
// set to convert.

#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "expected_encoding.h"
#include "fault_fixture.h"

namespace {

struct NameCase {
    const char* label;
    std::string name;
};

class NameTest : public FaultTest, public ::testing::WithParamInterface<NameCase> {};
// The failures print the name; the long names' complete runs are covered
// by the command line's own cases.
using NameInMessageTest = NameTest;

TEST_P(NameTest, ConvertsUnderTheDerivedName) {
    const std::string& name = GetParam().name;
    // The 100 bytes after the header are 50 samples, in chunks of 16, 16, 16 and 2: 4 x 5 bytes
    // plus 3 from the flush make 23 before the tag.
    useFullLibrary("samplesPerChunk=16\nchunkBytes=5\nflushBytes=3");
    const std::string input = inputOfSize(44 + 100);
    writeInput(name, input);

    const ProgramRun result = run({name});
    const ExpectedEncoding expected = expectEncoding(input, plan());

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, kDefaultBanner + expected.progress);
    EXPECT_EQ(readWorkFile(name + ".mp3"),
              expected.encodedBytes + fake_encoder::infoTagTrailer(plan().handle));
    const std::vector<LoggedCall> tags = callsNamed(loggedCalls(), "beWriteInfoTag");
    ASSERT_EQ(tags.size(), 1u);
    // The ending is added to the whole name, not swapped for .wav: -take.wav gives -take.wav.mp3,
    // and the tag call must get that same name.
    EXPECT_EQ(tags[0]["file"], name + ".mp3");
    EXPECT_EQ(workFiles(), (std::vector<std::string>{name, name + ".mp3"}));
    expectInputsUnchanged();
}

// No input is written, so opening fails whatever the name. A directive such as %s has to come out
// unexpanded in the message.
TEST_P(NameInMessageTest, MissingInputIsReportedByItsName) {
    const std::string& name = GetParam().name;
    useFullLibrary();

    const ProgramRun result = run({name});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error opening " + name);
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_TRUE(workFiles().empty());
}

TEST_P(NameInMessageTest, UncreatableOutputIsReportedByItsName) {
    const std::string& name = GetParam().name;
    useFullLibrary();
    writeInput(name, inputOfSize(44 + 100));
    // A directory under the output's name makes opening it for writing fail, even for root.
    fs::create_directory(workDir_ / (name + ".mp3"));

    const ProgramRun result = run({name});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error creating file " + name + ".mp3");
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_TRUE(fs::is_empty(workDir_ / (name + ".mp3")));
    expectInputsUnchanged();
}

const std::vector<NameCase> kOddNames = {
    NameCase{"Spaces", " take  two .wav "},
    NameCase{"NonAsciiUtf8", "z\xc3\xa1znam \xe2\x80\x93 \xe9\x8c\xb2\xe9\x9f\xb3.wav"},
    NameCase{"PrintfDirectives", "%s%n%%%d%lu%p.wav"},
    NameCase{"LeadingDash", "-take.wav"},
    NameCase{"JustADash", "-"},
    NameCase{"LooksLikeAnOption", "--help"},
    NameCase{"TabAndQuotes", "tab\t\"quoted\" 'single'.wav"}};

// Takes its list by value, so kOddNames stays as it is for NameTest. With .mp3 added the names
// come to 254 and 255 characters, and 255 is the longest component that common Linux file systems
// take.
std::vector<NameCase> withLongNames(std::vector<NameCase> names) {
    names.push_back(NameCase{"Of250Characters", nameOfLength(250)});
    names.push_back(NameCase{"Of251Characters", nameOfLength(251)});
    return names;
}

INSTANTIATE_TEST_SUITE_P(Faults, NameTest, ::testing::ValuesIn(kOddNames), CaseLabel());
// NameInMessageTest is an alias, but the test macros register under the name as written, so only
// the two failure tests get the long names.
INSTANTIATE_TEST_SUITE_P(Faults, NameInMessageTest, ::testing::ValuesIn(withLongNames(kOddNames)),
                         CaseLabel());

}  // namespace
