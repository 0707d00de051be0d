// The platform layer takes Windows names: backslashes and a ".dll" suffix
// in any case become the native path and suffix.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "case_label.h"
#include "dynamic_library.h"

namespace {

// The variant picks a folder and the suffix is taken as given: "full" and ".DLL" end in
// "/full/vorx_enc.DLL".
std::string fakeLibrary(const std::string& variant, const std::string& suffix) {
    return std::string(VORX_FAKE_ENCODER_DIR) + "/" + variant + "/vorx_enc" + suffix;
}

// Works on its own copy and turns every slash, those of the directory included.
std::string withBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct NameCase {
    const char* label;
    std::string windowsName;
    // Whether loadLibrary should return a non-null handle for windowsName.
    bool loads;
};

class LibraryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LibraryNameTest, TranslatesTheWindowsName) {
    const platform::LibraryHandle library = platform::loadLibrary(GetParam().windowsName.c_str());
    EXPECT_EQ(library != nullptr, GetParam().loads) << GetParam().windowsName;
}

// The last case differs from the first only in its folder, so it shows that a missing library
// gives null rather than some other one.
INSTANTIATE_TEST_SUITE_P(
    Platform, LibraryNameTest,
    ::testing::Values(NameCase{"DllSuffix", fakeLibrary("full", ".dll"), true},
                      NameCase{"UpperCaseSuffix", fakeLibrary("full", ".DLL"), true},
                      NameCase{"Backslashes", withBackslashes(fakeLibrary("full", ".dll")), true},
                      NameCase{"NoSuchLibrary", fakeLibrary("nowhere", ".dll"), false}),
    CaseLabel());

TEST(Platform, FindsOnlyWhatTheLibraryExports) {
    const platform::LibraryHandle full = platform::loadLibrary(fakeLibrary("full", ".dll").c_str());
    const platform::LibraryHandle noTag =
        platform::loadLibrary(fakeLibrary("no_info_tag", ".dll").c_str());
    // These stop the test at once, so that no null handle reaches findProc.
    ASSERT_NE(full, nullptr);
    ASSERT_NE(noTag, nullptr);
    EXPECT_NE(platform::findProc(full, "beWriteInfoTag"), nullptr);
    EXPECT_EQ(platform::findProc(noTag, "beWriteInfoTag"), nullptr);
    // Shows that lookups in this variant do work, so the null above comes from the absent export.
    EXPECT_NE(platform::findProc(noTag, "beWriteVBRHeader"), nullptr);
    // One letter longer than a real export: a lookup that matched by prefix would fail here.
    EXPECT_EQ(platform::findProc(full, "beWriteInfoTagX"), nullptr);
}

}  // namespace
