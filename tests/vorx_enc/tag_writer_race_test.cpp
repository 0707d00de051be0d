// A FIFO renamed onto the output's name while a tag writer works on it:
// after the writer has looked at the name, after it has read the file and
// closed it, or after it has looked at the name again before it writes.
// Either writer answers kVorxNotAFileOnDisk at once, whatever the moment,
// and puts nothing into the FIFO. (name_swap.cpp does the renaming, right
// after the call it waits for.)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "case_label.h"
#include "library_runs.h"
#include "mp3_check.h"
#include "name_swap.h"
#include "vorx_enc/vorx_enc.h"
#include "thread_setting.h"

namespace {

struct RaceCase {
    const char* label;
    name_swap::After when;
    bool infoTag;  // else beWriteVBRHeader
};

class TagWriterRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(TagWriterRace, RefusesTheFifoWithoutWaitingOrWritingIntoIt) {
    const ThreadSetting one("1");
    library_runs::TempDir dir;
    const library_runs::Encoding run =
        library_runs::encode(fixedStreamSettings(), library_runs::chirp(0.5, 44100, 2, 0.5));
    ASSERT_EQ(run.failure, kVorxOk);
    const std::string path = dir.path("take.wav.mp3");
    const std::string fifo = dir.path("fifo");
    ASSERT_TRUE(mp3_check::writeFile(path, run.bytes));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A reader of our own, which lets a writer's open through but keeps a
    // reader's waiting for a writer, and sees what is written.
    const int ourEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(ourEnd, 0);

    name_swap::renameAfter(GetParam().when, fifo, path);
    const bool infoTag = GetParam().infoTag;
    const StreamHandle handle = run.handle;
    std::packaged_task<ResultCode()> write([&path, infoTag, handle] {
        return infoTag ? beWriteInfoTag(handle, path.c_str()) : beWriteVBRHeader(path.c_str());
    });
    std::future<ResultCode> result = write.get_future();
    std::thread writer(std::move(write));
    const bool returned = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned) {
        // Waiting for a writer of the FIFO: one comes and goes, so that the
        // test can end.
        ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    writer.join();
    name_swap::disarm();
    EXPECT_TRUE(name_swap::renamed());
    EXPECT_TRUE(returned) << "the tag writer waited for the FIFO's other end";
    EXPECT_EQ(result.get(), kVorxNotAFileOnDisk);
    char byte = 0;
    EXPECT_LE(::read(ourEnd, &byte, 1), 0) << "the tag writer wrote into the FIFO";
    ::close(ourEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, TagWriterRace,
    ::testing::Values(RaceCase{"InfoTagAfterFirstLook", name_swap::After::firstLook, true},
                      RaceCase{"InfoTagAfterFirstClose", name_swap::After::firstClose, true},
                      RaceCase{"InfoTagAfterSecondLook", name_swap::After::secondLook, true},
                      RaceCase{"VbrHeaderAfterFirstLook", name_swap::After::firstLook, false},
                      RaceCase{"VbrHeaderAfterFirstClose", name_swap::After::firstClose, false},
                      RaceCase{"VbrHeaderAfterSecondLook", name_swap::After::secondLook, false}),
    CaseLabel());

}  // namespace
