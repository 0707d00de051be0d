// A process that forks with a stream of the library open, in each state
// the stream can be in: the child gets kVorxStreamForked from every call on
// the parent's stream and ends at once, whatever it does; it can open and
// use a stream of its own; the parent's stream goes on to the same bytes.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "case_label.h"
#include "child_process.h"
#include "library_runs.h"
#include "vorx_enc/vorx_enc.h"
#include "thread_setting.h"

namespace {

// Four segments and more, fed a chunk at a time.
const std::vector<std::int16_t>& input() {
    static const std::vector<std::int16_t> samples = library_runs::chirp(9.0, 44100, 2, 0.7);
    return samples;
}

const std::vector<std::uint8_t>& expectedBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        const ThreadSetting one("1");
        return library_runs::encode(fixedStreamSettings(), input()).bytes;
    }();
    return bytes;
}

enum class State { opened, workersBusy, workersIdle, flushed, closed };
enum class ChildDoes { exits, closes, encodes, flushes, tags, opensItsOwn };

struct ForkCase {
    const char* label;
    State state;
    ChildDoes child;
};

// The parent's stream, fed from the test's thread.
class ParentStream {
public:
    ParentStream() {
        const ThreadSetting four("4");
        StreamSettings settings = fixedStreamSettings();
        result_ = beInitStream(&settings, &chunk_, &bufferSize_, &handle_);
        output_.resize(bufferSize_);
    }

    ResultCode opened() const { return result_; }
    StreamHandle handle() const { return handle_; }
    std::uint32_t chunk() const { return chunk_; }

    bool feed(std::size_t upTo) {
        for (; at_ < upTo && at_ < input().size(); at_ += chunk_) {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(chunk_, input().size() - at_));
            std::uint32_t produced = 0;
            if (beEncodeChunk(handle_, count, &input()[at_], output_.data(), &produced) != kVorxOk) return false;
            bytes_.insert(bytes_.end(), output_.begin(), output_.begin() + produced);
        }
        return true;
    }

    bool flush() {
        std::uint32_t produced = 0;
        if (beDeinitStream(handle_, output_.data(), &produced) != kVorxOk) return false;
        bytes_.insert(bytes_.end(), output_.begin(), output_.begin() + produced);
        flushed_ = true;
        return true;
    }

    // The rest of the work, whatever was done before the fork.
    bool finish() {
        if (!flushed_ && (!feed(input().size()) || !flush())) return false;
        if (!closed_) closed_ = beCloseStream(handle_) == kVorxOk;
        return closed_;
    }
    bool close() { return closed_ = beCloseStream(handle_) == kVorxOk; }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    ResultCode result_ = 0;
    std::uint32_t chunk_ = 0, bufferSize_ = 0;
    StreamHandle handle_ = 0;
    std::vector<std::uint8_t> output_;
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool flushed_ = false, closed_ = false;
};

// In the child: 0 when it saw what it should.
int childChecks(ChildDoes does, const ParentStream& parent) {
    const StreamHandle handle = parent.handle();
    std::vector<std::int16_t> samples(parent.chunk(), 100);
    std::vector<std::uint8_t> output(1 << 20);
    std::uint32_t produced = 0;
    switch (does) {
        case ChildDoes::exits:
            return 0;
        case ChildDoes::closes:
            return beCloseStream(handle) == kVorxStreamForked ? 0 : 1;
        case ChildDoes::encodes:
            return beEncodeChunk(handle, parent.chunk(), samples.data(), output.data(), &produced) ==
                           kVorxStreamForked
                       ? 0
                       : 1;
        case ChildDoes::flushes:
            return beDeinitStream(handle, output.data(), &produced) == kVorxStreamForked ? 0 : 1;
        case ChildDoes::tags:
            return beWriteInfoTag(handle, "/nonexistent/take.mp3") == kVorxStreamForked ? 0 : 1;
        case ChildDoes::opensItsOwn: {
            // One thread: a child of a threaded process starts none.
            setenv("VORX_ENC_THREADS", "1", 1);
            const library_runs::Encoding own = library_runs::encode(fixedStreamSettings(), input());
            return own.failure == kVorxOk && own.bytes == expectedBytes() ? 0 : 1;
        }
    }
    return 2;
}

#if defined(__SANITIZE_ADDRESS__)
// Whether the parent's workers can still be running when it forks: busy,
// waiting for work, or retiring after the flush. Before the first segment
// none has started; after the close all are joined.
bool workersMayRunAtTheFork(State state) { return state != State::opened && state != State::closed; }
#endif

class ForkWithStreamOpen : public ::testing::TestWithParam<ForkCase> {};

TEST_P(ForkWithStreamOpen, TheChildEndsAtOnceAndTheParentsBytesStayTheSame) {
#if defined(__SANITIZE_ADDRESS__)
    // This AddressSanitizer takes none of its allocator's locks around a
    // fork: a worker inside malloc or free, or ending, at that moment leaves
    // one held in the child, whose next allocation then waits for ever.
    // The C library's allocator prepares for fork; the other builds run
    // these cases.
    if (workersMayRunAtTheFork(GetParam().state)) {
        GTEST_SKIP() << "this AddressSanitizer's allocator is not prepared for fork";
    }
#endif
    expectedBytes();
    ParentStream parent;
    ASSERT_EQ(parent.opened(), kVorxOk);
    const std::size_t all = input().size();
    switch (GetParam().state) {
        case State::opened:
            break;
        case State::workersBusy:
            // Right after a call that handed segments to the workers.
            ASSERT_TRUE(parent.feed(all / 2));
            break;
        case State::workersIdle:
            ASSERT_TRUE(parent.feed(all / 2));
            usleep(300 * 1000);
            break;
        case State::flushed:
            ASSERT_TRUE(parent.feed(all));
            ASSERT_TRUE(parent.flush());
            break;
        case State::closed:
            ASSERT_TRUE(parent.feed(all));
            ASSERT_TRUE(parent.flush());
            ASSERT_TRUE(parent.close());
            break;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // exit(), not _exit(): whatever the library left to the end of the
    // process runs in the child too.
    if (child == 0) std::exit(childChecks(GetParam().child, parent));
    const ChildEnd end = awaitChild(child, 20);
    EXPECT_TRUE(end.exited && end.status == 0) << describe(end);
    ASSERT_TRUE(parent.finish());
    EXPECT_TRUE(parent.bytes() == expectedBytes());
}

std::vector<ForkCase> forkCases() {
    const std::pair<const char*, State> states[] = {{"Opened", State::opened},
                                                    {"WorkersBusy", State::workersBusy},
                                                    {"WorkersIdle", State::workersIdle},
                                                    {"Flushed", State::flushed},
                                                    {"Closed", State::closed}};
    const std::pair<const char*, ChildDoes> actions[] = {
        {"ChildExits", ChildDoes::exits},     {"ChildCloses", ChildDoes::closes},
        {"ChildEncodes", ChildDoes::encodes}, {"ChildFlushes", ChildDoes::flushes},
        {"ChildTags", ChildDoes::tags},       {"ChildOpensItsOwn", ChildDoes::opensItsOwn}};
    static std::vector<std::string> labels;
    std::vector<ForkCase> cases;
    labels.reserve(std::size(states) * std::size(actions));
    for (const auto& state : states) {
        for (const auto& action : actions) {
            labels.push_back(std::string(state.first) + "_" + action.first);
            cases.push_back({labels.back().c_str(), state.second, action.second});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fork, ForkWithStreamOpen, ::testing::ValuesIn(forkCases()), CaseLabel());

}  // namespace

namespace {

// A fork inside the process's first open, in a process of its own (see
// fork_in_first_open.cpp): the child gets an answer of its own open.
TEST(ForkDuringFirstOpen, LeavesTheChildAnOpenThatReturns) {
    const ChildEnd end = runHelper({VORX_TEST_FORK_IN_FIRST_OPEN_PATH}, {"VORX_ENC_THREADS=4"}, 60);
    EXPECT_TRUE(end.exited && end.status == 0) << describe(end);
}

}  // namespace
