// The pipeline driven as a stream drives it, with a fake engine: no
// libshine, segments as slow, as failing or as short of memory as a case
// needs. The bounds are observed as maxima during a run, and each is held
// to its formula.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "pipeline/segment_grid.h"
#include "pipeline/segment_pipeline.h"
#include "pipeline/stream_bounds.h"

namespace {

using vorx::CallOutput;
using vorx::SegmentPipeline;

constexpr std::size_t kValues = 4;
constexpr std::uint8_t kInfoByte = 0xEE;

// Waits for something another thread brings about. Never given up on a
// clock: a bound that is never reached hangs the case until its TIMEOUT.
template <typename Ready>
void waitUntil(Ready ready) {
    while (!ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

// Every input frame holds its frame number; the fake engine makes one
// output frame of `frameBytes` bytes, each the frame number's low byte, for
// every input frame that its segment keeps.
struct FakeEngine {
    std::size_t frameBytes = 1;
    std::size_t slowAt = SIZE_MAX;     // waits at the gate before its first frame
    std::size_t holdAllAt = SIZE_MAX;  // every segment from here on waits at the gate at its end
    std::size_t failAt = SIZE_MAX;     // gives up after its first frame, once all its input is gathered
    std::size_t outOfMemoryTimes = 0;  // the first n segments begun on a worker run short of memory
    bool keepPriming = false;          // makes frames of the dropped ones too
    std::thread::id caller = std::this_thread::get_id();  // never runs short
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<std::size_t>> finished = std::make_shared<std::atomic<std::size_t>>(0);
    std::shared_ptr<std::atomic<std::size_t>> throwsLeft = std::make_shared<std::atomic<std::size_t>>(0);
    std::shared_ptr<std::atomic<bool>> elsewhere = std::make_shared<std::atomic<bool>>(false);

    vorx::SegmentEncoder encoder() const {
        throwsLeft->store(outOfMemoryTimes);
        const FakeEngine fake = *this;
        return [fake](vorx::SegmentInput& input, std::size_t dropped, vorx::SegmentOutput* output,
                      const std::atomic<bool>&) {
            const bool onCaller = std::this_thread::get_id() == fake.caller;
            if (!onCaller) fake.elsewhere->store(true);
            std::size_t left = onCaller ? 0 : fake.throwsLeft->load();
            while (left > 0 && !fake.throwsLeft->compare_exchange_weak(left, left - 1)) {
            }
            const auto most = static_cast<std::size_t>(vorx::kSegmentInputFrames);
            if (left > 0 || !output->frames.reserve(most * fake.frameBytes) || !output->frameLengths.reserve(most)) {
                return false;
            }
            const std::int16_t* first = input.frame(0);
            const std::size_t index =
                first == nullptr ? SIZE_MAX : static_cast<std::size_t>(first[0]) / vorx::kSegmentFrames;
            if (index == fake.slowAt) fake.gate->pass();
            for (std::size_t pass = 0;; ++pass) {
                const std::int16_t* frame = input.frame(pass);
                if (frame == nullptr) break;
                if (pass >= dropped || fake.keepPriming) {
                    const std::vector<std::uint8_t> made(fake.frameBytes, static_cast<std::uint8_t>(frame[0]));
                    EXPECT_TRUE(output->frames.append(made.data(), made.size()));
                    EXPECT_TRUE(output->frameLengths.push_back(static_cast<std::uint16_t>(fake.frameBytes)));
                }
                input.passed(pass);
                if (index == fake.failAt) {
                    // No frame past the segment's last comes: this returns once
                    // its input is complete, all of it then unread but one.
                    EXPECT_EQ(input.frame(SIZE_MAX), nullptr);
                    output->result = 15;
                    output->frames.clear();
                    output->frameLengths.clear();
                    break;
                }
            }
            if (index >= fake.holdAllAt) fake.gate->pass();
            fake.finished->fetch_add(1);
            return true;
        };
    }
};

vorx::StreamBounds boundsFor(unsigned workers) {
    vorx::StreamFormat format;
    format.sampleRate = 44100;
    format.bitrate = 128;
    format.mode = vorx::ChannelMode::kJointStereo;
    vorx::StreamBounds bounds = vorx::streamBounds(format, workers, false);
    bounds.samplesPerChunk = kValues;
    return bounds;
}

std::unique_ptr<SegmentPipeline> pipelineWith(vorx::SegmentEncoder encoder, const vorx::StreamBounds& bounds) {
    const std::vector<std::uint8_t> infoBytes(bounds.infoFrameBytes, kInfoByte);
    vorx::BoundedVector<std::uint8_t> infoFrame;
    EXPECT_TRUE(infoFrame.reserve(infoBytes.size()) && infoFrame.append(infoBytes.data(), infoBytes.size()));
    auto pipeline = std::make_unique<SegmentPipeline>(std::move(encoder), bounds, std::move(infoFrame), false);
    EXPECT_TRUE(pipeline->prepare());
    return pipeline;
}

std::unique_ptr<SegmentPipeline> pipelineFor(const FakeEngine& fake, const vorx::StreamBounds& bounds) {
    return pipelineWith(fake.encoder(), bounds);
}

struct StreamRun {
    std::vector<std::uint8_t> bytes;     // every call's, in order
    std::vector<std::size_t> callBytes;  // each call's count
    ResultCode result = kVorxOk;         // the first failure
    bool carryOn = false;                // calls go on after a failure
};

// Feeds frames [from, to), one a call as the stream does, each holding its
// number, and keeps what comes out.
void feed(SegmentPipeline* pipeline, const vorx::StreamBounds& bounds, std::size_t from, std::size_t to, StreamRun* run) {
    std::vector<std::uint8_t> output(bounds.publishedOutputBufferSize);
    for (std::size_t f = from; f < to && (run->result == kVorxOk || run->carryOn); ++f) {
        const std::vector<std::int16_t> frame(kValues, static_cast<std::int16_t>(f));
        CallOutput out{output.data(), output.size(), 0};
        const ResultCode result = pipeline->feedAndHandOutReady(frame.data(), frame.size(), &out);
        if (run->result == kVorxOk) run->result = result;
        run->bytes.insert(run->bytes.end(), output.begin(), output.begin() + static_cast<std::ptrdiff_t>(out.written));
        run->callBytes.push_back(out.written);
    }
}

void finish(SegmentPipeline* pipeline, std::size_t totalFrames, std::size_t capacity, StreamRun* run) {
    if (run->result != kVorxOk && !run->carryOn) return;
    std::vector<std::uint8_t> output(capacity);
    CallOutput out{output.data(), output.size(), 0};
    const ResultCode result = pipeline->finishAndHandOutAll(totalFrames, &out);
    if (run->result == kVorxOk) run->result = result;
    run->bytes.insert(run->bytes.end(), output.begin(), output.begin() + static_cast<std::ptrdiff_t>(out.written));
    run->callBytes.push_back(out.written);
}

StreamRun encodeFrames(SegmentPipeline* pipeline, const vorx::StreamBounds& bounds, std::size_t frames,
                       bool carryOn = false) {
    StreamRun run;
    run.carryOn = carryOn;
    feed(pipeline, bounds, 0, frames, &run);
    finish(pipeline, frames, bounds.publishedOutputBufferSize, &run);
    return run;
}

// The Info frame, then every frame of the stream once, in order.
void expectEveryFrameInOrder(const StreamRun& run, const vorx::StreamBounds& bounds, std::size_t frames) {
    ASSERT_EQ(run.result, kVorxOk);
    ASSERT_EQ(run.bytes.size(), bounds.infoFrameBytes + frames);
    for (std::size_t i = 0; i < bounds.infoFrameBytes; ++i) ASSERT_EQ(run.bytes[i], kInfoByte) << i;
    for (std::size_t f = 0; f < frames; ++f) {
        ASSERT_EQ(run.bytes[bounds.infoFrameBytes + f], static_cast<std::uint8_t>(f)) << "frame " << f;
    }
}

constexpr std::size_t kSegments = 12;
// Twelve segments: the last ends the stream part way.
constexpr std::size_t kFrames = (kSegments - 1) * vorx::kSegmentFrames + 40;

struct Position {
    const char* name;
    std::size_t index;
};
const Position kPositions[] = {{"First", 0}, {"Middle", kSegments / 2}, {"Last", kSegments - 1}};

class OrderedHandOut : public ::testing::TestWithParam<Position> {};

// The slow segment holds back the hand-out of all that follow, however
// early they are done.
TEST_P(OrderedHandOut, WaitsForASlowSegment) {
    FakeEngine fake;
    fake.slowAt = GetParam().index;
    const vorx::StreamBounds bounds = boundsFor(4);
    const auto pipeline = pipelineFor(fake, bounds);
    std::thread opener([&] {
        // Every other segment done first.
        waitUntil([&] { return fake.finished->load() >= kSegments - 1; });
        fake.gate->open();
    });
    const StreamRun run = encodeFrames(pipeline.get(), bounds, kFrames);
    opener.join();
    pipeline->stopAndJoin();
    expectEveryFrameInOrder(run, bounds, kFrames);
}

// The failure waits in its job until the job reaches the front: every
// segment before it goes out, none after it, and its code is the call's,
// and every call's after (the calls go on here, to the end of the input).
TEST_P(OrderedHandOut, KeepsAFailingSegmentInItsPlaceAndTakesBackItsInput) {
    FakeEngine fake;
    fake.failAt = GetParam().index;
    const vorx::StreamBounds bounds = boundsFor(4);
    const auto pipeline = pipelineFor(fake, bounds);
    const StreamRun run = encodeFrames(pipeline.get(), bounds, kFrames, true);
    EXPECT_EQ(run.result, 15U);
    const std::size_t before = GetParam().index == 0 ? 0 : GetParam().index * vorx::kSegmentFrames + 2;
    ASSERT_LE(run.bytes.size(), bounds.infoFrameBytes + before);
    for (std::size_t i = bounds.infoFrameBytes; i < run.bytes.size(); ++i) {
        EXPECT_EQ(run.bytes[i], static_cast<std::uint8_t>(i - bounds.infoFrameBytes));
    }
    // The frames that the failed engine never reached came back too.
    EXPECT_EQ(pipeline->inputFramesOut(), 0U);
    pipeline->stopAndJoin();
}

INSTANTIATE_TEST_SUITE_P(Segment, OrderedHandOut, ::testing::ValuesIn(kPositions),
                         [](const ::testing::TestParamInfo<Position>& param) { return param.param.name; });

// Engines that take no frame until the gate opens: the gathering thread
// must stop at the input bound, and reach it.
TEST(PipelineBounds, InputFramesOutReachTheBoundAndNeverPassIt) {
    FakeEngine fake;
    fake.slowAt = 0;
    fake.holdAllAt = 0;
    const vorx::StreamBounds bounds = boundsFor(4);
    ASSERT_EQ(bounds.inputFramesOut, 336U);
    const auto pipeline = pipelineFor(fake, bounds);
    std::thread opener([&] {
        waitUntil([&] { return pipeline->highestInputFramesOut() >= bounds.inputFramesOut; });
        // Time to run past the bound, were there none.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fake.gate->open();
    });
    const std::size_t frames = 20 * vorx::kSegmentFrames;
    const StreamRun run = encodeFrames(pipeline.get(), bounds, frames);
    opener.join();
    pipeline->stopAndJoin();
    expectEveryFrameInOrder(run, bounds, frames);
    EXPECT_EQ(pipeline->highestInputFramesOut(), bounds.inputFramesOut);
}

// Engines that pass every frame at once but finish only when the gate
// opens: the segments in flight must stop at the ring's size, and reach it.
TEST(PipelineBounds, SegmentsInFlightReachTheRingAndNeverPassIt) {
    FakeEngine fake;
    fake.holdAllAt = 0;
    vorx::StreamBounds bounds = boundsFor(4);
    bounds.inputFramesOut = 1U << 20;  // not the bound held here
    ASSERT_EQ(bounds.segmentsInFlight, vorx::kSegmentsInFlight);
    const auto pipeline = pipelineFor(fake, bounds);
    std::thread opener([&] {
        waitUntil([&] { return pipeline->highestSegmentsInFlight() >= vorx::kSegmentsInFlight; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fake.gate->open();
    });
    const std::size_t frames = 3 * vorx::kSegmentsInFlight * vorx::kSegmentFrames;
    const StreamRun run = encodeFrames(pipeline.get(), bounds, frames);
    opener.join();
    pipeline->stopAndJoin();
    expectEveryFrameInOrder(run, bounds, frames);
    EXPECT_EQ(pipeline->highestSegmentsInFlight(), vorx::kSegmentsInFlight);
}

// The published buffer: the Info frame comes alone in the first call, and
// a flush that finds the ring full of segments of a hundred largest frames
// hands out all of them and the one it begins. Each share of the bound is
// reached, so a bound one smaller in either fails.
TEST(PipelineBounds, TheOutputBufferHoldsTheLargestCallsExactly) {
    FakeEngine fake;
    fake.holdAllAt = 0;
    fake.keepPriming = true;
    vorx::StreamBounds bounds = boundsFor(4);
    fake.frameBytes = bounds.largestFrameBytes;
    bounds.inputFramesOut = 1U << 20;
    ASSERT_EQ(bounds.publishedOutputBufferSize, 1379817U);
    const auto pipeline = pipelineFor(fake, bounds);
    // The ring full, the last segment one frame short of complete.
    const std::size_t fed = (vorx::kSegmentsInFlight - 1) * vorx::kSegmentFrames + vorx::kSegmentInputFrames - 1;
    StreamRun run;
    feed(pipeline.get(), bounds, 0, fed, &run);
    ASSERT_EQ(run.result, kVorxOk);
    EXPECT_EQ(run.callBytes[0], bounds.infoFrameBytes);
    EXPECT_EQ(run.bytes.size(), bounds.infoFrameBytes);
    EXPECT_EQ(pipeline->highestSegmentsInFlight(), vorx::kSegmentsInFlight);
    fake.gate->open();
    const std::size_t total = vorx::kSegmentsInFlight * vorx::kSegmentFrames + vorx::kSegmentInputFrames;
    finish(pipeline.get(), total, bounds.publishedOutputBufferSize - bounds.infoFrameBytes, &run);
    pipeline->stopAndJoin();
    ASSERT_EQ(run.result, kVorxOk);
    EXPECT_EQ(run.callBytes.back(), bounds.publishedOutputBufferSize - bounds.infoFrameBytes);
    EXPECT_EQ(pipeline->largestCallOutput(), bounds.publishedOutputBufferSize - bounds.infoFrameBytes);
}

// One worker: no thread, each segment encoded on the calling thread as it
// completes, so one segment is ever in flight.
TEST(OneWorker, EncodesEachSegmentOnTheCallingThreadAsItCompletes) {
    FakeEngine fake;
    const vorx::StreamBounds bounds = boundsFor(1);
    const auto pipeline = pipelineFor(fake, bounds);
    StreamRun run;
    for (std::size_t s = 0; s < 5; ++s) {
        feed(pipeline.get(), bounds, run.callBytes.size(), s * vorx::kSegmentFrames + vorx::kSegmentInputFrames,
             &run);
        EXPECT_EQ(fake.finished->load(), s + 1);
    }
    finish(pipeline.get(), run.callBytes.size(), bounds.publishedOutputBufferSize, &run);
    expectEveryFrameInOrder(run, bounds, run.callBytes.size() - 1);
    EXPECT_FALSE(fake.elsewhere->load());
    EXPECT_EQ(pipeline->threadsStarted(), 0U);
    EXPECT_EQ(pipeline->highestSegmentsInFlight(), 1U);
    pipeline->stopAndJoin();
}

// Once the flush has gathered the last segment, a worker that finds
// nothing left to take retires by itself, so that the close only reaps
// threads that are gone (the case hangs until its TIMEOUT if they wait).
TEST(Workers, RetireOnceNoSegmentIsLeftToTake) {
    FakeEngine fake;
    const vorx::StreamBounds bounds = boundsFor(4);
    const auto pipeline = pipelineFor(fake, bounds);
    const StreamRun run = encodeFrames(pipeline.get(), bounds, kFrames);
    expectEveryFrameInOrder(run, bounds, kFrames);
    // As many as segments were in flight at once: one at least.
    EXPECT_GE(pipeline->threadsStarted(), 1U);
    waitUntil([&] { return pipeline->threadsRunning() == 0; });
    pipeline->stopAndJoin();
}

// Closing a stream whose gathered segment's engine waits for input that
// will never come lets it go: the join returns (or the case hangs until
// its TIMEOUT).
TEST(StopAndJoin, LetsGoOfAnEngineWaitingForInput) {
    FakeEngine fake;
    const vorx::StreamBounds bounds = boundsFor(2);
    std::atomic<bool> waiting{false};
    const vorx::SegmentEncoder fakeEncoder = fake.encoder();
    const auto pipeline = pipelineWith(
        [&](vorx::SegmentInput& input, std::size_t dropped, vorx::SegmentOutput* output,
            const std::atomic<bool>& stop) {
            // The first batch of 8 is handed over at the latest with the 8th
            // frame; the 17th frame never comes.
            if (input.frame(7) != nullptr) waiting = true;
            return fakeEncoder(input, dropped, output, stop);
        },
        bounds);
    StreamRun run;
    feed(pipeline.get(), bounds, 0, 16, &run);
    ASSERT_EQ(run.result, kVorxOk);
    waitUntil([&] { return waiting.load(); });
    pipeline->stopAndJoin();
    EXPECT_EQ(pipeline->threadsStarted(), 0U);  // joined and gone
}

// Workers that run out of memory before their first frame: the segment is
// encoded again, by another thread or, once none is left, by the calling
// thread, with the same result.
TEST(OutOfMemory, ASegmentIsEncodedAgainAndTheStreamCarriesOn) {
    for (const std::size_t failures : {std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(failures);
        FakeEngine fake;
        fake.outOfMemoryTimes = failures;
        const vorx::StreamBounds bounds = boundsFor(3);
        const auto pipeline = pipelineFor(fake, bounds);
        const StreamRun run = encodeFrames(pipeline.get(), bounds, kFrames);
        pipeline->stopAndJoin();
        expectEveryFrameInOrder(run, bounds, kFrames);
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
