// Workers that cannot be had: threads that will not start, or none at all.
// The stream carries on with the workers it has, or on the calling thread,
// to the same bytes. (Workers that run short of memory are in
// allocation_failure_test.cpp.)

#include <gtest/gtest.h>

#include <vector>

#include "failing_thread_start.h"
#include "library_runs.h"
#include "vorx_enc/vorx_enc.h"
#include "thread_setting.h"

namespace {

const std::vector<std::int16_t>& input() {
    static const std::vector<std::int16_t> samples = library_runs::chirp(9.0, 44100, 2, 0.7);
    return samples;
}

TEST(WorkerShortage, ThreadsThatCannotStartLeaveTheSameBytes) {
    std::vector<std::uint8_t> expected;
    {
        const ThreadSetting one("1");
        expected = library_runs::encode(fixedStreamSettings(), input()).bytes;
    }
    ASSERT_FALSE(expected.empty());
    const ThreadSetting four("4");
    // None starts: the calling thread encodes every segment. One: it
    // takes them all. Two of the four. Those that start wait until one is
    // refused, so the stream, whose segments pile up, asks for one more
    // whatever the machine's speed.
    for (const int starts : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(starts) + " threads start");
        failing_thread_start::allowStartsHeldUntilRefused(starts);
        const library_runs::Encoding run = library_runs::encode(fixedStreamSettings(), input());
        const int refused = failing_thread_start::refused();
        failing_thread_start::allowStarts(-1);
        EXPECT_GT(refused, 0);
        ASSERT_EQ(run.initResult, kVorxOk);
        ASSERT_EQ(run.failure, kVorxOk);
        EXPECT_TRUE(run.bytes == expected);
    }
}

}  // namespace
