// The pipeline's pieces, each alone, and the pipeline driven as a stream
// drives it with a fake engine: no libshine, segments as slow or as
// failing as a case needs. The bounds are observed as maxima during a run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "frame_budget.h"
#include "frame_channel.h"
#include "segment_pipeline.h"
#include "stream_bounds.h"
#include "thread_pool.h"

namespace {

using vorx::FrameBuffer;
using vorx::SegmentJob;

constexpr std::size_t kValues = 4;

FrameBuffer frameHolding(std::int16_t value) {
    FrameBuffer frame(new std::int16_t[kValues]);
    for (std::size_t i = 0; i < kValues; ++i) frame[i] = value;
    return frame;
}

// Waits, a bounded while, for something another thread brings about.
template <typename Ready>
bool eventually(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A gate that engines wait at until the test opens it.
class Gate {
public:
    void open() { opened_.set_value(); }
    void pass() const { opened_future_.wait(); }

private:
    std::promise<void> opened_;
    std::shared_future<void> opened_future_ = opened_.get_future().share();
};

TEST(FrameChannel, HandsOverEveryFrameInOrderAndCloseEndsTheWait) {
    vorx::FrameChannel channel(64);
    std::vector<std::int16_t> seen;
    std::thread consumer([&] {
        for (std::size_t i = 0;; ++i) {
            const std::int16_t* frame = channel.frameAt(i);
            if (frame == nullptr) break;
            seen.push_back(frame[0]);
            channel.takeBack(i);
        }
    });
    for (std::int16_t i = 0; i < 50; ++i) {
        FrameBuffer frame = frameHolding(i);
        ASSERT_TRUE(channel.push(&frame));
        if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    channel.close();
    consumer.join();
    ASSERT_EQ(seen.size(), 50U);
    for (std::int16_t i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    FrameBuffer late = frameHolding(99);
    EXPECT_FALSE(channel.push(&late));
    EXPECT_TRUE(late);  // refused, so still the caller's
}

TEST(FrameChannel, RefusesAFrameBeyondItsCapacity) {
    vorx::FrameChannel channel(2);
    for (int i = 0; i < 2; ++i) {
        FrameBuffer frame = frameHolding(1);
        EXPECT_TRUE(channel.push(&frame));
    }
    FrameBuffer third = frameHolding(3);
    EXPECT_FALSE(channel.push(&third));
    EXPECT_EQ(channel.pushed(), 2U);
}

TEST(FrameBudget, LendsNoMoreThanItsBoundAndRecyclesWhatComesBack) {
    vorx::FrameBudget budget(kValues, 3);
    std::vector<FrameBuffer> out;
    for (int i = 0; i < 3; ++i) out.push_back(budget.take());
    EXPECT_FALSE(budget.hasRoom());
    EXPECT_FALSE(budget.take());
    const std::int16_t* first = out[0].get();
    EXPECT_TRUE(budget.giveBack(&out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(budget.hasRoom());
    std::vector<FrameBuffer> again;
    for (int i = 0; i < 3; ++i) again.push_back(budget.take());
    bool reused = false;
    for (const FrameBuffer& buffer : again) reused = reused || buffer.get() == first;
    EXPECT_TRUE(reused);
    EXPECT_EQ(budget.highestOut(), 3U);
}

// Starts `count` threads, as the pipeline does one by one.
unsigned startThreads(vorx::ThreadPool* pool, unsigned count) {
    if (!pool->reserve(count)) return 0;
    while (pool->started() < count && pool->startOne()) {
    }
    return pool->started();
}

TEST(ThreadPool, RunsEveryTaskAndStopJoinsAfterThem) {
    vorx::ThreadPool pool;
    ASSERT_EQ(startThreads(&pool, 4), 4U);
    std::atomic<int> ran{0};
    for (int i = 0; i < 100; ++i) pool.submit([&ran] { ran.fetch_add(1); });
    pool.stopAndJoin();
    EXPECT_EQ(ran.load(), 100);
}

TEST(ThreadPool, ATaskShortOfMemoryRunsAgainElsewhereAndItsThreadRetires) {
    vorx::ThreadPool pool;
    ASSERT_EQ(startThreads(&pool, 2), 2U);
    std::atomic<int> attempts{0}, done{0};
    pool.submit([&] {
        if (attempts.fetch_add(1) == 0) throw std::bad_alloc();
        done.fetch_add(1);
    });
    ASSERT_TRUE(eventually([&] { return done.load() == 1; }));
    EXPECT_EQ(attempts.load(), 2);
    EXPECT_EQ(pool.running(), 1U);
    pool.stopAndJoin();
}

TEST(ThreadPool, DestroyingAnUnstoppedPoolNeitherJoinsNorWaits) {
    Gate gate;
    std::atomic<bool> finished{false};
    {
        auto pool = std::make_unique<vorx::ThreadPool>();
        ASSERT_EQ(startThreads(pool.get(), 1), 1U);
        pool->submit([&] {
            gate.pass();
            finished = true;
        });
        pool.reset();  // would hang here if it joined
    }
    EXPECT_FALSE(finished.load());
    gate.open();
    EXPECT_TRUE(eventually([&] { return finished.load(); }));
}

// --- the pipeline with a fake engine ----------------------------------------

// What the fake engine does to segment `slowAt` or `failAt`.
struct FakeEngine {
    std::size_t slowAt = SIZE_MAX;     // waits at the gate before its first frame
    std::size_t holdAllAt = SIZE_MAX;  // every segment from here on waits at the gate at its end
    std::size_t failAt = SIZE_MAX;     // gives up after its first frame, once all its input is gathered
    std::size_t outOfMemoryTimes = 0;  // the first n segments begun on a worker throw std::bad_alloc
    std::thread::id caller = std::this_thread::get_id();  // never runs short
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<std::size_t>> finished = std::make_shared<std::atomic<std::size_t>>(0);
    std::shared_ptr<std::atomic<std::size_t>> throwsLeft = std::make_shared<std::atomic<std::size_t>>(0);

    vorx::SegmentEncoder encoder() const {
        throwsLeft->store(outOfMemoryTimes);
        const FakeEngine fake = *this;
        return [fake](vorx::SegmentInput& input, std::size_t, vorx::SegmentOutput* output,
                      const std::atomic<bool>&) {
            std::size_t left = std::this_thread::get_id() == fake.caller ? 0 : fake.throwsLeft->load();
            while (left > 0 && !fake.throwsLeft->compare_exchange_weak(left, left - 1)) {
            }
            if (left > 0) throw std::bad_alloc();
            input.prepare();
            const std::int16_t* first = input.frame(0);
            const std::size_t index = first == nullptr ? SIZE_MAX : static_cast<std::size_t>(first[0]);
            if (index == fake.slowAt) fake.gate->pass();
            for (std::size_t pass = 0;; ++pass) {
                const std::int16_t* frame = input.frame(pass);
                if (frame == nullptr) break;
                output->frames.push_back(static_cast<std::uint8_t>(frame[0]));
                input.passed(pass);
                if (index == fake.failAt) {
                    // No frame past the segment's last comes: this returns once
                    // its input is complete, all of it then unread but one.
                    EXPECT_EQ(input.frame(SIZE_MAX), nullptr);
                    output->result = 15;
                    output->frames.clear();
                    break;
                }
            }
            output->framesKept = output->frames.size();
            if (index >= fake.holdAllAt) fake.gate->pass();
            fake.finished->fetch_add(1);
        };
    }
};

struct HandedOut {
    std::vector<std::uint64_t> order;   // segments in hand-out order
    std::vector<ResultCode> results;
    std::vector<std::vector<std::uint8_t>> frames;
};

// Feeds `segments` segments of `frames` frames each as a stream does, each
// frame holding its segment's index, and takes every segment handed out.
void feed(vorx::SegmentPipeline* pipeline, std::size_t segments, std::size_t frames, HandedOut* run,
          const std::function<void(std::size_t)>& afterSegment = nullptr) {
    std::vector<std::unique_ptr<SegmentJob>> out;
    auto take = [&] {
        for (const std::unique_ptr<SegmentJob>& job : out) {
            run->order.push_back(job->index);
            run->results.push_back(job->output.result);
            run->frames.push_back(job->output.frames);
        }
        out.clear();
    };
    for (std::size_t s = 0; s < segments; ++s) {
        pipeline->makeRoomForSegment(&out);
        take();
        ASSERT_TRUE(pipeline->beginSegment(s, 0));
        for (std::size_t f = 0; f < frames; ++f) {
            FrameBuffer frame = pipeline->takeBuffer();
            for (std::size_t i = 0; i < kValues; ++i) frame[i] = static_cast<std::int16_t>(s);
            pipeline->deliver(std::move(frame));
        }
        pipeline->completeSegment();
        if (afterSegment) afterSegment(s);
    }
    pipeline->waitForAll();
    pipeline->handOutDone(&out);
    take();
}

void expectInStreamOrder(const HandedOut& run, std::size_t segments) {
    ASSERT_EQ(run.order.size(), segments);
    for (std::size_t s = 0; s < segments; ++s) EXPECT_EQ(run.order[s], s);
}

// Every segment handed out in order, whole: its frames, each holding its index.
void expectEverySegmentWhole(const HandedOut& run, std::size_t segments, std::size_t frames) {
    expectInStreamOrder(run, segments);
    for (std::size_t s = 0; s < run.order.size(); ++s) {
        EXPECT_EQ(run.results[s], kResultOk) << s;
        EXPECT_EQ(run.frames[s], std::vector<std::uint8_t>(frames, static_cast<std::uint8_t>(s))) << s;
    }
}

struct Position {
    const char* name;
    std::size_t index;
};
constexpr std::size_t kSegments = 12;
const Position kPositions[] = {{"First", 0}, {"Middle", kSegments / 2}, {"Last", kSegments - 1}};

class OrderedHandOut : public ::testing::TestWithParam<Position> {};

// The slow segment holds back the hand-out of all that follow, however
// early they are done.
TEST_P(OrderedHandOut, WaitsForASlowSegment) {
    FakeEngine fake;
    fake.slowAt = GetParam().index;
    vorx::SegmentPipeline pipeline(fake.encoder(), kValues, 4);
    pipeline.start();
    HandedOut run;
    std::thread opener([&] {
        // Every other segment done first.
        eventually([&] { return fake.finished->load() >= kSegments - 1; });
        fake.gate->open();
    });
    feed(&pipeline, kSegments, 3, &run);
    opener.join();
    pipeline.stopAndJoin();
    expectEverySegmentWhole(run, kSegments, 3);
}

TEST_P(OrderedHandOut, KeepsAFailingSegmentInItsPlaceAndTakesBackItsInput) {
    FakeEngine fake;
    fake.failAt = GetParam().index;
    vorx::SegmentPipeline pipeline(fake.encoder(), kValues, 4);
    pipeline.start();
    HandedOut run;
    feed(&pipeline, kSegments, 40, &run);
    expectInStreamOrder(run, kSegments);
    for (std::size_t s = 0; s < kSegments; ++s) {
        EXPECT_EQ(run.results[s], s == GetParam().index ? 15U : kResultOk) << s;
    }
    // The frames that the failed engine never reached came back too.
    EXPECT_EQ(pipeline.framesOut(), 0U);
    pipeline.stopAndJoin();
}

INSTANTIATE_TEST_SUITE_P(Segment, OrderedHandOut, ::testing::ValuesIn(kPositions),
                         [](const ::testing::TestParamInfo<Position>& param) { return param.param.name; });

// Engines that take no frame until the gate opens: the gathering thread
// must stop at the budget's bound, and never pass it.
TEST(PipelineBounds, InputFramesOutNeverPassTheBudget) {
    FakeEngine fake;
    fake.slowAt = 0;
    fake.holdAllAt = 0;
    vorx::SegmentPipeline pipeline(fake.encoder(), kValues, 4);
    pipeline.start();
    HandedOut run;
    std::thread opener([&] {
        eventually([&] { return pipeline.highestFramesOut() >= pipeline.mostFramesOut(); });
        // Time to run past the bound, were there none.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fake.gate->open();
    });
    feed(&pipeline, 20, 100, &run);
    opener.join();
    pipeline.stopAndJoin();
    expectInStreamOrder(run, 20);
    EXPECT_EQ(pipeline.highestFramesOut(), pipeline.mostFramesOut());
}

// Engines that pass every frame at once but finish only when the gate
// opens: the segments in flight must stop at the constant bound.
TEST(PipelineBounds, SegmentsInFlightNeverPassTheConstant) {
    FakeEngine fake;
    fake.holdAllAt = 0;
    vorx::SegmentPipeline pipeline(fake.encoder(), kValues, 4);
    pipeline.start();
    ASSERT_EQ(pipeline.mostSegmentsInFlight(), vorx::kSegmentsInFlight);
    HandedOut run;
    std::thread opener([&] {
        eventually([&] { return pipeline.highestSegmentsInFlight() >= vorx::kSegmentsInFlight; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fake.gate->open();
    });
    feed(&pipeline, 3 * vorx::kSegmentsInFlight, 2, &run);
    opener.join();
    pipeline.stopAndJoin();
    expectInStreamOrder(run, 3 * vorx::kSegmentsInFlight);
    EXPECT_EQ(pipeline.highestSegmentsInFlight(), vorx::kSegmentsInFlight);
}

// One worker: no thread, each segment encoded on the calling thread as it
// completes, so one segment is ever in flight.
TEST(OneWorker, EncodesEachSegmentOnTheCallingThreadAsItCompletes) {
    FakeEngine fake;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> elsewhere{false};
    const vorx::SegmentEncoder fakeEncoder = fake.encoder();
    vorx::SegmentPipeline pipeline(
        [&](vorx::SegmentInput& input, std::size_t dropped, vorx::SegmentOutput* output,
            const std::atomic<bool>& stop) {
            if (std::this_thread::get_id() != caller) elsewhere = true;
            fakeEncoder(input, dropped, output, stop);
        },
        kValues, 1);
    pipeline.start();
    HandedOut run;
    feed(&pipeline, 5, 100, &run, [&](std::size_t s) { EXPECT_EQ(fake.finished->load(), s + 1); });
    expectEverySegmentWhole(run, 5, 100);
    EXPECT_FALSE(elsewhere.load());
    EXPECT_EQ(pipeline.threadsStarted(), 0U);
    EXPECT_EQ(pipeline.highestSegmentsInFlight(), 1U);
    pipeline.stopAndJoin();
}

// Workers that run out of memory before their first frame: the segment is
// encoded again, by another thread or, once none is left, by the calling
// thread, with the same result.
TEST(OutOfMemory, ASegmentIsEncodedAgainAndTheStreamCarriesOn) {
    for (const std::size_t failures : {std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(failures);
        FakeEngine fake;
        fake.outOfMemoryTimes = failures;
        vorx::SegmentPipeline pipeline(fake.encoder(), kValues, 3);
        pipeline.start();
        HandedOut run;
        feed(&pipeline, kSegments, 30, &run);
        pipeline.stopAndJoin();
        expectEverySegmentWhole(run, kSegments, 30);
    }
}

// Each bound to its formula, so that a bound changed by one anywhere fails.
TEST(StreamBounds, EachIsItsFormulaOfTheSettingsAndTheThreadCount) {
    vorx::StreamFormat format;
    format.sampleRate = 44100;
    format.bitrate = 128;
    format.mode = vorx::ChannelMode::kJointStereo;
    struct Case {
        unsigned workers;
        bool oneThreadSet;
        std::size_t inFlight;
        std::size_t inputFrames;     // W x (100 / 2 + 8) + 100 + 2 + 2
        std::uint32_t outputBuffer;  // I + (S + 1) x 100 x F, F = 418, I = 417
    };
    const Case cases[] = {
        {1, true, 1, 104, 84017},       {1, false, 1, 104, 1379817},    {0, false, 1, 104, 1379817},
        {2, false, 32, 220, 1379817},   {4, false, 32, 336, 1379817},   {15, false, 32, 974, 1379817},
        {256, false, 32, 14952, 1379817},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workers);
        const vorx::StreamBounds bounds = vorx::streamBounds(format, c.workers, c.oneThreadSet);
        EXPECT_EQ(bounds.segmentsInFlight, c.inFlight);
        EXPECT_EQ(bounds.inputFramesOut, c.inputFrames);
        EXPECT_EQ(bounds.publishedOutputBufferSize, c.outputBuffer);
        EXPECT_EQ(bounds.largestFrameBytes, 418U);
        EXPECT_EQ(bounds.infoFrameBytes, 417U);
        EXPECT_EQ(bounds.samplesPerChunk, 2304U);
    }
    // 320 kbit/s at 32000 Hz: 1440-byte frames, never padded.
    format.sampleRate = 32000;
    format.bitrate = 320;
    const vorx::StreamBounds largest = vorx::streamBounds(format, 15, false);
    EXPECT_EQ(largest.largestFrameBytes, 1440U);
    EXPECT_EQ(largest.publishedOutputBufferSize, vorx::kLargestPublishedOutputBufferSize);
    EXPECT_EQ(vorx::kLargestPublishedOutputBufferSize, 4753440U);
}

}  // namespace
