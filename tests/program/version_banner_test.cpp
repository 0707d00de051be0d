// The banner, printed from whatever the library puts into its record.

#include <string>

#include "program_fixture.h"

namespace {

// Runs the program once per case with version fields scripted through the fake's plan, then
// compares all of standard output with the text expected for them.
struct BannerCase {
    const char* label;
    // Keys left out keep the fake's defaults: the case that sets only homepage still expects
    // version 1.02 and engine 3.04.
    std::string plan;
    std::string banner;
};

class VersionBannerTest : public ProgramTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(VersionBannerTest, PrintsTheRecord) {
    useFullLibrary(GetParam().plan);
    // With no sample bytes behind the header no progress line is expected, so the banner must be
    // the entire output.
    writeInput("take.wav", wavInput(0));

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, GetParam().banner);
}

// Minor numbers are padded to at least two digits, never cut: 5 gives 05, 123 stays 123, while day
// and month stay unpadded. An untouched record must print as zeros and an empty homepage.
INSTANTIATE_TEST_SUITE_P(
    VersionBanner, VersionBannerTest,
    ::testing::Values(
        BannerCase{"MinorPartsPadded",
                   "libraryMajor=2\nlibraryMinor=5\nengineMajor=4\nengineMinor=10\n"
                   "day=7\nmonth=11\nyear=2024\nhomepage=www.example.invalid",
                   "vorx_enc.dll version 2.05 (7/11/2024)\nvorx_enc Engine 4.10\n"
                   "vorx_enc homepage at www.example.invalid\n\n"},
        BannerCase{"MinorPartsOfThreeDigits",
                   "libraryMajor=255\nlibraryMinor=123\nengineMajor=0\nengineMinor=5\n"
                   "day=31\nmonth=12\nyear=65535\nhomepage=h",
                   "vorx_enc.dll version 255.123 (31/12/65535)\nvorx_enc Engine 0.05\n"
                   "vorx_enc homepage at h\n\n"},
        BannerCase{"EmptyHomepage", "homepage=",
                   "vorx_enc.dll version 1.02 (5/6/2007)\nvorx_enc Engine 3.04\n"
                   "vorx_enc homepage at \n\n"},
        BannerCase{"RecordLeftUntouched", "versionRecord=untouched",
                   "vorx_enc.dll version 0.00 (0/0/0)\nvorx_enc Engine 0.00\n"
                   "vorx_enc homepage at \n\n"}),
    CaseLabel());

}  // namespace
