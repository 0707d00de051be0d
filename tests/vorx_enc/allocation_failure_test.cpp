// Every allocation of a whole run failed in turn, one per run, through all
// of the entry points: each call answers 0 or kVorxOutOfMemory and never
// throws; a run whose calls all answered 0 made the same bytes and the same
// tagged file as a run without failures; a tag writer that ran short can be
// called again and succeeds. A worker that runs short costs no code at all.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_label.h"
#include "child_process.h"
#include "failing_allocation.h"
#include "library_runs.h"
#include "mp3_check.h"
#include "vorx_enc/vorx_enc.h"
#include "engine/shine_engine.h"
#include "thread_setting.h"

namespace {

constexpr ResultCode kThrew = 0xFFFFFFFF;

template <typename Call>
ResultCode callCatching(Call call) {
    try {
        return call();
    } catch (...) {
        return kThrew;
    }
}

// Writes with the system's calls only: the test allocates nothing while
// the switch is armed.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) return false;
    const bool written = ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(file) == 0 && written;
}

struct Outcome {
    ResultCode failure = kVorxOk;  // the first call that did not answer 0
    const char* failedCall = "";
    bool retriedTagFailed = false;
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> file;
};

// One whole run as a program makes it; the switch is armed around it.
class ProgramRun {
public:
    ProgramRun(const std::vector<std::int16_t>& samples, std::string path) : samples_(samples), path_(std::move(path)) {
        output_.resize(1 << 21);  // above any buffer the library asks for at these settings
        outcome_.stream.reserve(1 << 22);
    }

    Outcome make(long failingAllocation) {
        failing_allocation::failNth(failingAllocation);
        encode();
        failing_allocation::disarm();
        if (outcome_.failure == kVorxOk) outcome_.file = mp3_check::readFile(path_);
        return std::move(outcome_);
    }

private:
    bool ok(const char* name, ResultCode result) {
        if (result == kVorxOk) return true;
        if (outcome_.failure == kVorxOk) {
            outcome_.failure = result;
            outcome_.failedCall = name;
        }
        return false;
    }

    void take(std::uint32_t produced) {
        outcome_.stream.insert(outcome_.stream.end(), output_.begin(), output_.begin() + produced);
    }

    // A tag writer that ran short keeps what it needs for another call.
    void tag(const char* name, ResultCode (*write)(StreamHandle, const char*)) {
        const ResultCode result = callCatching([&] { return write(handle_, path_.c_str()); });
        if (ok(name, result) || result != kVorxOutOfMemory) return;
        failing_allocation::disarm();
        outcome_.retriedTagFailed = write(handle_, path_.c_str()) != kVorxOk;
    }

    void encode() {
        LibraryVersionInfo info = {};
        beVersion(&info);
        StreamSettings settings = fixedStreamSettings();
        std::uint32_t chunk = 0, bufferSize = 0, produced = 0;
        if (!ok("beInitStream", callCatching([&] { return beInitStream(&settings, &chunk, &bufferSize, &handle_); }))) {
            return;
        }
        if (bufferSize > output_.size()) {
            ok("outputBufferSize", kThrew);
            return;
        }
        bool fed = true;
        for (std::size_t at = 0; fed && at < samples_.size(); at += chunk) {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(chunk, samples_.size() - at));
            fed = ok("beEncodeChunk", callCatching([&] {
                return beEncodeChunk(handle_, count, &samples_[at], output_.data(), &produced);
            }));
            if (fed) take(produced);
        }
        if (fed && ok("beDeinitStream", callCatching([&] { return beDeinitStream(handle_, output_.data(), &produced); }))) {
            take(produced);
        } else {
            fed = false;
        }
        // Closing never fails for want of memory.
        ok("beCloseStream", callCatching([&] { return beCloseStream(handle_); }));
        if (!fed || outcome_.failure != kVorxOk) return;
        if (!writeWhole(path_, outcome_.stream)) {
            ok("writing the file", kThrew);
            return;
        }
        tag("beWriteInfoTag", [](StreamHandle handle, const char* path) { return beWriteInfoTag(handle, path); });
        tag("beWriteVBRHeader", [](StreamHandle, const char* path) { return beWriteVBRHeader(path); });
    }

    const std::vector<std::int16_t>& samples_;
    const std::string path_;
    std::vector<std::uint8_t> output_;
    StreamHandle handle_ = 0;
    Outcome outcome_;
};

struct SweepCase {
    const char* label;
    const char* threads;
    double seconds;
};

class EveryAllocationFails : public ::testing::TestWithParam<SweepCase> {};

TEST_P(EveryAllocationFails, InTurnAndEachCallAnswersZeroOrOutOfMemory) {
    if (!VORX_TEST_REPLACES_MALLOC) GTEST_SKIP() << "the library allocates with malloc, replaced only without a sanitizer";
    const ThreadSetting setting(GetParam().threads);
    library_runs::TempDir dir;
    const std::vector<std::int16_t> samples = library_runs::chirp(GetParam().seconds, 44100, 2, 0.7);
    const Outcome reference = ProgramRun(samples, dir.path("reference.mp3")).make(0);
    ASSERT_EQ(reference.failure, kVorxOk) << reference.failedCall;
    const long allocations = failing_allocation::counted();
    ASSERT_GT(allocations, 10);
    std::printf("%ld allocations in a run\n", allocations);

    long completedDespiteFailure = 0;
    for (long n = 1;; ++n) {
        const Outcome outcome = ProgramRun(samples, dir.path("take.mp3")).make(n);
        if (!failing_allocation::failed()) break;
        SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
        ASSERT_TRUE(outcome.failure == kVorxOk || outcome.failure == kVorxOutOfMemory)
            << outcome.failedCall << " answered " << outcome.failure;
        EXPECT_FALSE(outcome.retriedTagFailed);
        // A worker that runs short leaves its segment to another thread.
        if (failing_allocation::failedOnOtherThread()) {
            EXPECT_EQ(outcome.failure, kVorxOk) << outcome.failedCall;
        }
        if (outcome.failure != kVorxOk) continue;
        ++completedDespiteFailure;
        ASSERT_TRUE(outcome.stream == reference.stream);
        ASSERT_TRUE(outcome.file == reference.file);
    }
    std::printf("%ld runs completed with identical bytes despite their failure\n", completedDespiteFailure);
}

// One thread: every allocation on the caller's thread, in the same order
// each run. Three: the workers' too, wherever they fall. Two segments and a
// little, so that a second segment begins with the frames it shares.
INSTANTIATE_TEST_SUITE_P(Runs, EveryAllocationFails,
                         ::testing::Values(SweepCase{"OneThread", "1", 2.7}, SweepCase{"ThreeThreads", "3", 2.7}),
                         CaseLabel());

// A stream closed when no memory is to be had at all: the close is whole,
// and the handle goes on as after any close (a flushed stream's record to
// the tag writer, which then releases it; an unflushed one at once).
TEST(CloseShortOfMemory, IsWholeAndTheHandleGoesOnAsAfterAnyClose) {
    if (!VORX_TEST_REPLACES_MALLOC) GTEST_SKIP() << "the library allocates with malloc, replaced only without a sanitizer";
    const ThreadSetting setting("3");
    library_runs::TempDir dir;
    const std::vector<std::int16_t> samples = library_runs::chirp(2.7, 44100, 2, 0.7);
    for (const bool flushed : {true, false}) {
        SCOPED_TRACE(flushed ? "flushed" : "not flushed");
        StreamSettings settings = fixedStreamSettings();
        std::uint32_t chunk = 0, bufferSize = 0, produced = 0;
        StreamHandle handle = 0;
        ASSERT_EQ(beInitStream(&settings, &chunk, &bufferSize, &handle), kVorxOk);
        std::vector<std::uint8_t> output(bufferSize), stream;
        for (std::size_t at = 0; at < samples.size(); at += chunk) {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(chunk, samples.size() - at));
            ASSERT_EQ(beEncodeChunk(handle, count, &samples[at], output.data(), &produced), kVorxOk);
            stream.insert(stream.end(), output.begin(), output.begin() + produced);
        }
        if (flushed) {
            ASSERT_EQ(beDeinitStream(handle, output.data(), &produced), kVorxOk);
            stream.insert(stream.end(), output.begin(), output.begin() + produced);
        }
        failing_allocation::failFrom(1);
        const ResultCode closed = callCatching([&] { return beCloseStream(handle); });
        failing_allocation::disarm();
        EXPECT_EQ(closed, kVorxOk);
        EXPECT_EQ(beCloseStream(handle), flushed ? kVorxStreamClosed : kVorxUnknownHandle);
        if (!flushed) continue;
        const std::string path = dir.path("take.mp3");
        ASSERT_TRUE(writeWhole(path, stream));
        EXPECT_EQ(beWriteInfoTag(handle, path.c_str()), kVorxOk);
        EXPECT_EQ(beWriteInfoTag(handle, path.c_str()), kVorxUnknownHandle);
    }
}

// What c_host_short_of_memory reported: its calls' results, and the
// allocations it counted on each thread.
struct HostReport {
    bool everyCallSucceeded = false;
    std::string calls;
    std::vector<long> allocations;
};

HostReport readHostReport(const std::string& path) {
    HostReport report;
    std::ifstream file(path);
    std::getline(file, report.calls);
    report.everyCallSucceeded = report.calls.rfind("init 0 encode 0 flush 0 close 0 tag 0 ", 0) == 0;
    std::string line, word;
    std::getline(file, line);
    std::istringstream counts(line);
    counts >> word;
    for (long count = 0; counts >> count;) report.allocations.push_back(count);
    return report;
}

// A C program that loads the library with dlopen, so that the C++ runtime
// comes with the library (c_host_short_of_memory.c), with the default
// threads: each allocation on each thread, the host's and every worker's,
// fails in turn, and every later one on that thread too. The process ends
// with the host's own status every time, never 127 (the loader's, when a
// first throw on a thread finds no memory for the runtime's per-thread
// data) nor a signal; every call answers 0 or kVorxOutOfMemory; and a run
// whose calls all answered 0 made the file of a run without failures.
TEST(CHostShortOfMemory, EachAllocationOnEachThreadFailsInTurnAndEveryCallAnswersACode) {
    if (!VORX_TEST_REPLACES_MALLOC) GTEST_SKIP() << "a sanitizer's runtime must be loaded before a C host's malloc";
    library_runs::TempDir dir;
    const std::string reference = dir.path("reference.mp3"), take = dir.path("take.mp3"), report = dir.path("report");
    const std::vector<std::string> defaultThreads = {"VORX_ENC_THREADS="};
    const ChildEnd plain =
        runHelper({VORX_TEST_C_HOST_PATH, VORX_TEST_LIBRARY_PATH, reference, "3", report}, defaultThreads, 60);
    ASSERT_TRUE(plain.exited && plain.status == 0) << describe(plain);
    const HostReport counted = readHostReport(report);
    ASSERT_TRUE(counted.everyCallSucceeded) << counted.calls;
    ASSERT_GT(counted.allocations.size(), 0U);
    const std::vector<std::uint8_t> referenceFile = mp3_check::readFile(reference);

    long runs = 0, completed = 0;
    for (std::size_t thread = 0; thread < counted.allocations.size(); ++thread) {
        for (long from = 1; from <= counted.allocations[thread] + 1; ++from) {
            SCOPED_TRACE("thread " + std::to_string(thread) + ", allocations from " + std::to_string(from));
            const ChildEnd end = runHelper({VORX_TEST_C_HOST_PATH, VORX_TEST_LIBRARY_PATH, take, "3", report,
                                            std::to_string(thread), std::to_string(from)},
                                           defaultThreads, 60);
            ++runs;
            const HostReport host = readHostReport(report);
            ASSERT_TRUE(end.exited && end.status == 0) << describe(end) << "; " << host.calls;
            if (!host.everyCallSucceeded) continue;
            ++completed;
            ASSERT_TRUE(mp3_check::readFile(take) == referenceFile);
        }
    }
    std::printf("%ld runs of the C host, %ld completed with the same file\n", runs, completed);
}

// libshine's allocations are never failed above: it does not check them.
// The library reserves what they need before each engine opens.
TEST(EngineReservation, CoversWhatLibshineAllocatesForAnEngine) {
    if (!VORX_TEST_REPLACES_MALLOC) GTEST_SKIP() << "libshine's allocations are seen only where malloc is replaced";
    const ThreadSetting setting("1");
    library_runs::TempDir dir;
    failing_allocation::failNth(0);
    const library_runs::Encoding run = library_runs::encode(fixedStreamSettings(), library_runs::chirp(0.1, 44100, 2, 0.5));
    failing_allocation::disarm();
    ASSERT_EQ(run.failure, kVorxOk);
    const std::size_t perEngine = failing_allocation::engineBytes();
    std::printf("libshine allocated %zu bytes for one engine\n", perEngine);
    EXPECT_GT(perEngine, 0U);
    EXPECT_LE(perEngine, vorx::kEngineReservation);
}

}  // namespace
