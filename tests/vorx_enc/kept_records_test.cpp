// The records that closed, untagged streams leave for a tag writer are
// bounded: the 4096 most recent are kept, an older handle is unknown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_runs.h"
#include "mp3_check.h"
#include "vorx_enc/vorx_enc.h"
#include "stream/stream_table.h"
#include "thread_setting.h"

namespace {

TEST(KeptRecords, AfterOneMoreThan4096UntaggedStreamsTheOldestHandleIsUnknown) {
    static_assert(vorx::kKeptRecords == 4096, "the README gives the figure");
    const ThreadSetting one("1");
    const std::vector<std::int16_t> chunk = library_runs::chirp(0.01, 44100, 2, 0.5);
    std::vector<StreamHandle> handles;
    library_runs::Encoding last;
    for (int i = 0; i < 4097; ++i) {
        last = library_runs::encode(fixedStreamSettings(), chunk);
        ASSERT_EQ(last.failure, kVorxOk);
        handles.push_back(last.handle);
    }
    // A file that is not there tells a kept record (unreadable) from a
    // forgotten one (unknown handle).
    const char* missing = "/nonexistent/take.mp3";
    EXPECT_EQ(beWriteInfoTag(handles[0], missing), kVorxUnknownHandle);
    EXPECT_EQ(beWriteInfoTag(handles[1], missing), kVorxFileUnreadable);
    EXPECT_EQ(beWriteInfoTag(handles[2048], missing), kVorxFileUnreadable);
    library_runs::TempDir dir;
    const std::string path = dir.path("last.mp3");
    ASSERT_TRUE(mp3_check::writeFile(path, last.bytes));
    EXPECT_EQ(beWriteInfoTag(last.handle, path.c_str()), kVorxOk);
}

}  // namespace
