// The Windows command line split into arguments by the C runtime's rules,
// and the \\?\ form a long full path takes for the wide functions: plain
// text work in windows_paths/, which the Windows images use, held here to
// tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_label.h"
#include "command_line_split.h"
#include "long_path_form.h"

namespace {

// One row of the table: a raw command line and the whole list it must split into. Rows are filled
// by position, so the order of the fields matters.
struct SplitCase {
    const char* label;
    const wchar_t* commandLine;
    // The program name comes first and follows rules of its own: there a quote only opens or
    // closes, even after a backslash, so C:\"Program Files"\vorx_demo keeps its backslash. In
    // later arguments a\\\"b gives a\"b.
    std::vector<std::wstring> arguments;
};

class CommandLineSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplitTest, GivesTheRuntimesArguments) {
    // Whole vectors are compared, so an empty argument counts: p "" x must give three entries, the
    // middle one empty.
    EXPECT_EQ(windows_paths::splitCommandLine(GetParam().commandLine), GetParam().arguments);
}

// The runtime's documented examples, and what the program meets most.
INSTANTIATE_TEST_SUITE_P(
    Platform, CommandLineSplitTest,
    ::testing::Values(
        SplitCase{"PlainWords", L"vorx_demo take.wav", {L"vorx_demo", L"take.wav"}},
        SplitCase{"QuotedNameWithSpaces", L"vorx_demo \"Grüße ☃ テイク.wav\"",
                  {L"vorx_demo", L"Grüße ☃ テイク.wav"}},
        SplitCase{"ProgramNameQuotedTakesNoEscapes", L"\"C:\\Program Files\\x\\vorx_demo.exe\" a",
                  {L"C:\\Program Files\\x\\vorx_demo.exe", L"a"}},
        SplitCase{"ProgramNameRunsOnPastItsQuotes", L"\"C:\\Program Files\"\\x\\vorx_demo.exe a",
                  {L"C:\\Program Files\\x\\vorx_demo.exe", L"a"}},
        SplitCase{"ProgramNameQuotedInItsMiddle", L"C:\\\"Program Files\"\\vorx_demo \"a b\"",
                  {L"C:\\Program Files\\vorx_demo", L"a b"}},
        SplitCase{"BlanksAndTabsPart", L"p  a\t\tb ", {L"p", L"a", L"b"}},
        SplitCase{"QuotesInsideAWord", L"p a\\\\\\b d\"e f\"g h", {L"p", L"a\\\\\\b", L"de fg", L"h"}},
        SplitCase{"OddBackslashesQuoteAQuote", L"p a\\\\\\\"b c d", {L"p", L"a\\\"b", L"c", L"d"}},
        SplitCase{"EvenBackslashesThenAQuote", L"p a\\\\\\\\\"b c\" d e", {L"p", L"a\\\\b c", L"d", L"e"}},
        SplitCase{"DoubledQuoteInsideQuotes", L"p \"a\"\"b\" c", {L"p", L"a\"b", L"c"}},
        SplitCase{"EmptyQuotedArgument", L"p \"\" x", {L"p", L"", L"x"}},
        SplitCase{"TrailingBackslashOfAFolder", L"p C:\\dir\\", {L"p", L"C:\\dir\\"}},
        SplitCase{"NoArguments", L"vorx_demo", {L"vorx_demo"}}),
    CaseLabel());

TEST(LongPathFormTest, LeavesShortAndNamespacedPathsAndPrefixesLongOnes) {
    const std::wstring folder(250, L'f');
    // Windows' MAX_PATH of 260 counts the closing null, so 259 characters is the longest plain
    // path; 258 still fits.
    const std::wstring shortPath = L"C:\\" + std::wstring(255, L'x');   // 258 characters
    const std::wstring longPath = L"C:\\" + folder + L"\\take.wav";  // 262 characters
    EXPECT_EQ(windows_paths::longPathForm(shortPath), shortPath);
    EXPECT_EQ(windows_paths::longPathForm(longPath), L"\\\\?\\" + longPath);
    EXPECT_EQ(windows_paths::longPathForm(L"\\\\server\\share\\" + folder), L"\\\\?\\UNC\\server\\share\\" + folder);
    // At 266 characters this is over the limit too, so it can come back unchanged only because its
    // prefix is recognised, not because it is short.
    const std::wstring namespaced = L"\\\\?\\C:\\" + folder + L"\\take.wav";
    EXPECT_EQ(windows_paths::longPathForm(namespaced), namespaced);
}

}  // namespace
