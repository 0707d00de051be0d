// Segmented encoding: the same bytes for any number of threads, the frames
// of one continuous engine wherever the input is not near silence, exact
// lengths around the segment grid, the thread setting, and workers that
// never outlive their stream.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "continuous_encoding.h"
#include "library_runs.h"
#include "mp3_check.h"
#include "vorx_enc/vorx_enc.h"
#include "pipeline/segment_grid.h"
#include "segments_from_counter.h"
#include "test_signals.h"
#include "thread_setting.h"
#include "pipeline/worker_count.h"

namespace {

using library_runs::Encoding;

// The audio frames of a stream of ours: everything after its Info frame.
std::vector<std::uint8_t> audioFrames(const std::vector<std::uint8_t>& stream) {
    const std::vector<std::size_t> lengths = mp3_check::frameLengths(stream);
    if (lengths.empty()) return {};
    return std::vector<std::uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(lengths[0]), stream.end());
}

Encoding encodeWithThreads(const char* threads, const std::vector<std::int16_t>& samples) {
    const ThreadSetting setting(threads);
    return library_runs::encode(fixedStreamSettings(), samples);
}

// Power of the difference against the power of the reference, in dB.
double differenceDb(const std::vector<float>& reference, const std::vector<float>& other) {
    double signal = 0, difference = 0;
    for (std::size_t i = 0; i < reference.size() && i < other.size(); ++i) {
        signal += double{reference[i]} * reference[i];
        difference += (double{reference[i]} - other[i]) * (double{reference[i]} - other[i]);
    }
    return 10 * std::log10((difference > 0 ? difference : 1e-30) / signal);
}

class MusicLikeMinute : public ::testing::Test {
protected:
    static const std::vector<std::int16_t>& input() {
        static const std::vector<std::int16_t> samples = test_signals::musicLike(60.0);
        return samples;
    }
};

TEST_F(MusicLikeMinute, AnyNumberOfThreadsGivesTheSameBytes) {
    const Encoding one = encodeWithThreads("1", input());
    ASSERT_EQ(one.failure, kVorxOk);
    EXPECT_LE(one.largestCall, one.outputBufferSize);
    ASSERT_GT(one.bytes.size(), 900000U);
    for (const char* threads : {static_cast<const char*>(nullptr), "2", "3", "16"}) {
        SCOPED_TRACE(threads == nullptr ? "default" : threads);
        const Encoding many = encodeWithThreads(threads, input());
        ASSERT_EQ(many.failure, kVorxOk);
        EXPECT_LE(many.largestCall, many.outputBufferSize);
        EXPECT_TRUE(many.bytes == one.bytes);
    }
}

TEST_F(MusicLikeMinute, DecodesWithinFiftyDecibelsOfOneContinuousRun) {
    library_runs::TempDir dir;
    const std::string segmented = dir.path("segmented.mp3");
    Encoding run;
    ASSERT_EQ(library_runs::encodeToFile(segmented, fixedStreamSettings(), input(), &run), kVorxOk);
    const std::vector<std::uint8_t> continuous = continuous_encoding::encode(fixedStreamSettings(), input());
    ASSERT_FALSE(continuous.empty());
    const std::string whole = dir.path("continuous.mp3");
    ASSERT_TRUE(mp3_check::writeFile(whole, continuous));

    // Every frame as long as the continuous run's: the padding follows it.
    const std::vector<std::uint8_t> frames = audioFrames(run.bytes);
    const std::vector<std::size_t> lengths = mp3_check::frameLengths(frames);
    ASSERT_EQ(lengths, mp3_check::frameLengths(continuous));
    std::size_t differing = 0;
    for (std::size_t i = 0, at = 0; i < lengths.size(); at += lengths[i++]) {
        if (std::memcmp(&frames[at], &continuous[at], lengths[i]) != 0) ++differing;
    }
    RecordProperty("frames", std::to_string(lengths.size()));
    RecordProperty("frames_differing", std::to_string(differing));

    const mp3_check::Decoded ours = mp3_check::decodeFile(segmented, false);
    const mp3_check::Decoded theirs = mp3_check::decodeFile(whole, false);
    ASSERT_EQ(ours.errors, 0);
    ASSERT_EQ(ours.samples.size(), theirs.samples.size());
    const double db = differenceDb(theirs.samples, ours.samples);
    RecordProperty("difference_db", std::to_string(db));
    EXPECT_LT(db, -50.0);
}

// Lengths in samples per channel around the segment grid, S frames a
// segment and P priming frames: the first segment keeps frames 0 to S + P - 1,
// the second S + P to 2S + P - 1. Each decodes whole and at its length,
// and without near silence is byte for byte what one engine makes.
TEST(SegmentGrid, LengthsAroundItDecodeWholeAndAsOneEngine) {
    constexpr long long kFrame = 1152;
    constexpr long long kDelay = 1057;
    constexpr long long S = vorx::kSegmentFrames;
    constexpr long long P = vorx::kPrimingFrames;
    const long long lengths[] = {
        1,
        kFrame * S,                       // inside the first segment
        kFrame * (S + P) - kDelay,        // the first segment ends the stream
        kFrame * (S + P) - kDelay + 1,    // the flush begins a second for one frame
        kFrame * (S + P),                 // the last chunk completes the first segment
        kFrame * (S + P) + 1,
        kFrame * (2 * S + P) - kDelay,    // the second segment ends the stream
        kFrame * (2 * S + P) - kDelay + 1,  // a third segment for one frame
        kFrame * (3 * S + P + 1) + 577,
    };
    library_runs::TempDir dir;
    for (const long long length : lengths) {
        SCOPED_TRACE(length);
        const std::vector<std::int16_t> chirp =
            library_runs::chirp(static_cast<double>(length) / 44100 + 1e-9, 44100, 2, 0.7);
        ASSERT_EQ(chirp.size(), static_cast<std::size_t>(2 * length));
        const std::string path = dir.path("grid.mp3");
        Encoding one;
        {
            const ThreadSetting setting("1");
            ASSERT_EQ(library_runs::encodeToFile(path, fixedStreamSettings(), chirp, &one), kVorxOk);
        }
        EXPECT_TRUE(encodeWithThreads("4", chirp).bytes == one.bytes);
        EXPECT_TRUE(audioFrames(one.bytes) == continuous_encoding::encode(fixedStreamSettings(), chirp));
        // The benchmarks' limit encodes what the library does.
        EXPECT_TRUE(audioFrames(one.bytes) == segments_from_counter::encode(fixedStreamSettings(), chirp, 3));

        const long long frames = (length + kDelay + kFrame - 1) / kFrame;
        const mp3_check::Decoded decoded = mp3_check::decodeFile(path, true);
        EXPECT_EQ(decoded.errors, 0);
        EXPECT_EQ(decoded.frames, frames);
        EXPECT_EQ(mp3_check::readInfoHeader(path).frames, static_cast<std::uint32_t>(frames));
        EXPECT_EQ(decoded.length, length);
        EXPECT_EQ(static_cast<long long>(decoded.samples.size() / 2), length);
    }
}

struct SettingCase {
    const char* value;
    unsigned hardware;
    unsigned expected;
};

TEST(WorkerCount, TakesOneTo256AndOtherwiseTheUsableProcessors) {
    const SettingCase cases[] = {
        {nullptr, 15, 15}, {"", 15, 15},    {"1", 15, 1},      {"2", 15, 2},     {"256", 15, 256},
        {"040", 15, 40},   {"0", 15, 15},   {"257", 15, 15},   {"-1", 15, 15},   {"+4", 15, 15},
        {" 4", 15, 15},    {"4 ", 15, 15},  {"4x", 15, 15},    {"four", 15, 15}, {"99999999999", 15, 15},
        {nullptr, 0, 1},   {"x", 0, 1},     {nullptr, 300, 256},
    };
    for (const SettingCase& c : cases) {
        EXPECT_EQ(vorx::workerCount(c.value, c.hardware), c.expected)
            << (c.value == nullptr ? "unset" : c.value) << ", " << c.hardware << " hardware threads";
    }
}

TEST(WorkerCount, OnlyExactlyOneAsksForTheOneThreadBuffer) {
    EXPECT_TRUE(vorx::oneThreadSet("1"));
    EXPECT_TRUE(vorx::oneThreadSet("01"));
    for (const char* other : {static_cast<const char*>(nullptr), "", "0", "2", "x", "-1"}) {
        EXPECT_FALSE(vorx::oneThreadSet(other)) << (other == nullptr ? "unset" : other);
    }
}

struct QuotaCase {
    const char* text;
    unsigned processors;
};

TEST(WorkerCount, ReadsACgroupQuotaRoundedUp) {
    const QuotaCase cases[] = {
        {"max 100000\n", 0},    {"200000 100000\n", 2}, {"150000 100000", 2}, {"50000 100000\n", 1},
        {"100000000 1000\n", 256}, {"", 0},              {"x 100000", 0},      {"100000 0", 0},
        {"100000", 0},           {"0 100000", 0},
    };
    for (const QuotaCase& c : cases) EXPECT_EQ(vorx::processorsOfCpuMax(c.text), c.processors) << c.text;
}

// hardware_concurrency counts the machine; the default must count only
// the processors this thread may run on.
TEST(WorkerCount, FollowsTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor only";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    unsigned pinned = 0;
    std::thread([&] {
        if (sched_setaffinity(0, sizeof one, &one) == 0) pinned = vorx::usableProcessors();
    }).join();
    EXPECT_EQ(pinned, 1U);
    EXPECT_GE(vorx::usableProcessors(), 1U);
    EXPECT_LE(vorx::usableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
}

// The ids of this process's threads. A thread just joined may still be
// listed for a moment, so sets are compared, never counts.
std::set<std::string> threadsOfThisProcess() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

std::size_t threadsNotIn(const std::set<std::string>& threads, const std::set<std::string>& known) {
    std::size_t count = 0;
    for (const std::string& id : threads) count += known.count(id) == 0 ? 1U : 0U;
    return count;
}

// Feeds a stream enough for many segments and reports the threads seen
// while it is open, and closes it, unflushed, waiting until no thread is
// left that was not there before: a worker that close() did not join would
// keep the case waiting until its TIMEOUT.
void threadsWhileOpenAndAfterClose(const std::set<std::string>& before, std::set<std::string>* whileOpen) {
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t chunk = 0, bufferSize = 0;
    StreamHandle stream = 0;
    ASSERT_EQ(beInitStream(&settings, &chunk, &bufferSize, &stream), kVorxOk);
    const std::vector<std::int16_t> samples = library_runs::signNoise(10.0, 44100, 2);
    std::vector<std::uint8_t> output(bufferSize);
    for (std::size_t at = 0; at + chunk <= samples.size(); at += chunk) {
        std::uint32_t produced = 0;
        ASSERT_EQ(beEncodeChunk(stream, chunk, &samples[at], output.data(), &produced), kVorxOk);
    }
    *whileOpen = threadsOfThisProcess();
    ASSERT_EQ(beCloseStream(stream), kVorxOk);
    while (threadsNotIn(threadsOfThisProcess(), before) > 0) std::this_thread::yield();
}

TEST(WorkerThreads, OneThreadStartsNoneAndCloseJoinsAllOfThem) {
    // A sanitizer starts a thread of its own along with the process's
    // first: let that happen before counting.
    std::thread([] {}).join();
    const std::set<std::string> before = threadsOfThisProcess();
    std::set<std::string> whileOpen;
    {
        const ThreadSetting setting("1");
        threadsWhileOpenAndAfterClose(before, &whileOpen);
    }
    EXPECT_EQ(threadsNotIn(whileOpen, before), 0U);
    {
        const ThreadSetting setting("4");
        threadsWhileOpenAndAfterClose(before, &whileOpen);
    }
    // Workers are started as segments wait for them: up to four.
    EXPECT_GT(threadsNotIn(whileOpen, before), 0U);
    EXPECT_LE(threadsNotIn(whileOpen, before), 4U);
}

// The program's failure paths return from main with the stream open.
TEST(WorkerThreads, AProcessEndingWithAStreamOpenExitsWithItsOwnStatus) {
    for (const char* threads : {"1", "3", "64", ""}) {
        SCOPED_TRACE(threads);
        const std::string command =
            std::string("VORX_ENC_THREADS='") + threads + "' '" VORX_TEST_EXIT_HELPER_PATH "' 7";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 7);
    }
}

}  // namespace
