// The library under address-space limits from 8 to 200 MB: every run ends
// with status 0 and the bytes of a run without a limit, or cleanly with
// kVorxOutOfMemory (or the caller's own buffer refused); never with a
// signal. With the default threads (one per
// core) and with one.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "library_runs.h"
#include "mp3_check.h"
#include "thread_setting.h"

namespace {

TEST(AddressSpace, LimitsFrom8To200MegabytesEndInZeroOrOutOfMemoryNeverASignal) {
    std::vector<std::uint8_t> expected;
    {
        const ThreadSetting one("1");
        expected = library_runs::encode(fixedStreamSettings(), library_runs::signNoise(20.0, 44100, 2)).bytes;
    }
    ASSERT_FALSE(expected.empty());
    library_runs::TempDir dir;
    const std::string output = dir.path("limited.mp3");
    for (const char* threads : {"", "1"}) {
        std::string passed;
        for (int megabytes = 8; megabytes <= 200; megabytes += 4) {
            SCOPED_TRACE(std::to_string(megabytes) + " MB, VORX_ENC_THREADS='" + threads + "'");
            std::remove(output.c_str());
            const ChildEnd end = runHelper({VORX_TEST_LIMIT_HELPER_PATH, std::to_string(megabytes), output},
                                           {std::string("VORX_ENC_THREADS=") + threads}, 120);
            // 5: the caller's own output buffer did not fit.
            ASSERT_TRUE(end.exited && (end.status == 0 || end.status == 14 || end.status == 5)) << describe(end);
            if (end.status != 0) continue;
            passed += " " + std::to_string(megabytes);
            EXPECT_TRUE(mp3_check::readFile(output) == expected);
        }
        std::printf("VORX_ENC_THREADS='%s': complete at%s MB\n", threads, passed.c_str());
    }
}

}  // namespace
