#include "sample_conversion.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sample_decoder.h"
#include "tpdf_dither.h"

namespace {

// Lanes of resamplers, and so the most threads that can resample at once:
// the encoder's own threads take the rest of the machine.
constexpr unsigned kLanes = 4;
// Jobs in flight per lane: one being worked on, one waiting.
constexpr unsigned kJobsPerLane = 2;
// Frames decoded, mixed and resampled at a time inside a job.
constexpr std::uint64_t kFramesPerPiece = 4096;
// What a job's input may take (its block and both overlaps): with the jobs
// in flight, what bounds the conversion's memory whatever the format. Only
// at high rates does the overlap alone take more.
constexpr std::uint64_t kJobInputBytes = 160 * 1024;
// Past this the blocks' cuts would lie over 0.37 s of input apart at 44100 Hz
// and the overlap grows with them: such ratios (a rate like 96001 Hz, prime
// to 44100) are resampled in one piece instead.
constexpr std::uint64_t kLargestBlockRatio = 16384;

constexpr std::uint64_t kUnknownBytes = UINT64_MAX;

std::uint64_t divideRoundingUp(std::uint64_t value, std::uint64_t divisor) {
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}

std::uint64_t blockOfFrame(const SampleConversion& c, std::uint64_t frame) {
    return frame / c.format.framesPerBlock;
}

std::uint64_t byteOfBlock(const SampleConversion& c, std::uint64_t block) {
    return block * c.format.blockBytes;
}

// The bytes of the whole blocks that hold the first `frames` frames.
std::uint64_t bytesOfBlocksCovering(const SampleConversion& c, std::uint64_t frames) {
    return byteOfBlock(c, divideRoundingUp(frames, c.format.framesPerBlock));
}

// --- one job --------------------------------------------------------------

// Output frames [first, first + count) of the signal, in outputChannels
// floats each, go where the job keeps the frames of its range. In one piece
// (continuous) the job takes every frame that comes, in order.
void keepOutput(const SampleConversion& c, ConversionJob& job, const float* frames, std::int64_t first,
                std::uint64_t count) {
    const auto jobFirst = static_cast<std::int64_t>(job.outputFirst);
    const auto jobEnd = static_cast<std::int64_t>(std::min<std::uint64_t>(job.outputEnd, INT64_MAX));
    const std::int64_t begin = std::max(first, jobFirst);
    const std::int64_t end = std::min(first + static_cast<std::int64_t>(count), jobEnd);
    if (begin >= end) return;
    const auto kept = static_cast<std::size_t>(end - begin);
    if (c.continuous) job.output.resize(job.output.size() + kept * 2);
    const float* from = frames + static_cast<std::size_t>(begin - first) * c.mix.outputChannels;
    std::int16_t* to = job.output.data() + static_cast<std::size_t>(begin - jobFirst) * 2;
    const auto firstFrame = static_cast<std::uint64_t>(begin);
    if (c.mix.outputChannels == 1) {
        ditherMonoToStereo16Bits(from, kept, firstFrame, to);
    } else {
        ditherTo16Bits(from, kept * 2, firstFrame * 2, to);
    }
}

// Where the lane's next output frame lies in the output.
struct LaneOutput {
    std::int64_t next = 0;
};

void takeResampled(const SampleConversion& c, ConversionJob& job, ConversionLane& lane,
                   ConversionWorkerState& state, LaneOutput& out, std::size_t written) {
    keepOutput(c, job, state.resampled.data(), out.next, written);
    out.next += static_cast<std::int64_t>(written);
    lane.framesMade += written;
}

std::size_t resampledCapacity(const SampleConversion& c, const ConversionWorkerState& state) {
    return state.resampled.size() / c.mix.outputChannels;
}

// Every frame goes in, whether or not the job still needs what it makes:
// the lane's next job relies on its input ending on a cut.
void feedLane(const SampleConversion& c, ConversionJob& job, ConversionLane& lane, ConversionWorkerState& state,
              LaneOutput& out, const float* frames, std::size_t count) {
    const unsigned channels = c.mix.outputChannels;
    std::size_t offset = 0;
    while (offset < count) {
        std::size_t taken = 0;
        std::size_t written = 0;
        resample(lane.resampler, frames + offset * channels, count - offset, &taken, state.resampled.data(),
                 resampledCapacity(c, state), &written);
        takeResampled(c, job, lane, state, out, written);
        offset += taken;
        if (taken == 0 && written == 0) break;
    }
    lane.framesFed += count;
}

// The end of the signal: what the lane still holds comes out.
void flushLane(const SampleConversion& c, ConversionJob& job, ConversionLane& lane, ConversionWorkerState& state,
               LaneOutput& out) {
    for (;;) {
        std::size_t taken = 0;
        std::size_t written = 0;
        resample(lane.resampler, nullptr, 0, &taken, state.resampled.data(), resampledCapacity(c, state), &written);
        if (written == 0) break;
        takeResampled(c, job, lane, state, out, written);
    }
    lane.ended = true;
}

// Decodes bytes (whole blocks, the first at frame bytesFirstFrame) a piece
// at a time and passes on the frames of [firstFrame, endFrame), mixed down:
// take(first frame, count, frames).
template <typename TakeFrames>
void forEachMixedPieceOf(const SampleConversion& c, const std::uint8_t* bytes, std::size_t size,
                         std::uint64_t bytesFirstFrame, std::uint64_t firstFrame, std::uint64_t endFrame,
                         ConversionWorkerState& state, TakeFrames take) {
    const std::uint64_t piece = c.framesPerPiece / c.format.framesPerBlock * c.format.blockBytes;
    std::uint64_t frame = bytesFirstFrame;
    for (std::uint64_t offset = 0; offset < size && frame < endFrame;) {
        const auto pieceBytes = static_cast<std::size_t>(std::min<std::uint64_t>(piece, size - offset));
        const std::size_t decoded = decodeBlocks(c.format, bytes + offset, pieceBytes, state.decoded.data());
        offset += pieceBytes;
        const std::uint64_t begin = std::max(frame, firstFrame);
        const std::uint64_t end = std::min(frame + decoded, endFrame);
        if (begin < end) {
            const auto count = static_cast<std::size_t>(end - begin);
            const float* frames = state.decoded.data() + (begin - frame) * c.mix.inputChannels;
            // Mono and stereo go on as they were decoded, without a copy.
            if (!c.mix.passThrough) {
                mixChannels(c.mix, frames, count, state.mixed.data());
                frames = state.mixed.data();
            }
            take(begin, count, frames);
        }
        frame += decoded;
        if (decoded == 0) break;
    }
}

// The job's frames, mixed down, a piece at a time: from its bytes, or as
// the main thread mixed them.
template <typename TakeFrames>
void forEachMixedPiece(const SampleConversion& c, const ConversionJob& job, ConversionWorkerState& state,
                       TakeFrames take) {
    if (!c.mixesAhead) {
        forEachMixedPieceOf(c, job.bytes.data(), job.bytes.size(), job.bytesFirstFrame, job.firstFrame,
                            job.endFrame, state, take);
        return;
    }
    const unsigned channels = c.mix.outputChannels;
    const std::size_t frames = job.mixed.size() / channels;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min<std::size_t>(frames - done, static_cast<std::size_t>(c.framesPerPiece));
        take(job.firstFrame + done, count, job.mixed.data() + done * channels);
        done += count;
    }
}

void restartIfEnded(ConversionLane& lane) {
    if (!lane.ended) return;
    restartResampler(lane.resampler);
    lane = ConversionLane{lane.resampler, 0, 0, false};
}

void convertJob(SampleConversion& c, ConversionJob& job, ConversionWorkerState& state) {
    // Laid out here, on the job's own thread, rather than where it was queued.
    if (!c.continuous) job.output.assign(static_cast<std::size_t>(job.outputEnd - job.outputFirst) * 2, 0);
    if (!c.plan.resampling) {
        forEachMixedPiece(c, job, state, [&](std::uint64_t first, std::size_t count, const float* frames) {
            keepOutput(c, job, frames, static_cast<std::int64_t>(first), count);
        });
        return;
    }
    ConversionLane& lane = c.lanes[job.lane];
    // A lane whose signal ended (a block whose overlap met the end of a
    // short input) starts afresh for a later block.
    restartIfEnded(lane);
    // The lane's input so far ends on a cut, so its output frames line up
    // with the job's first frame: frame framesMade of the lane is where the
    // output of lane position framesFed lies, less what it still holds.
    LaneOutput out;
    if (c.continuous) {
        out.next = static_cast<std::int64_t>(lane.framesMade);
    } else {
        out.next = static_cast<std::int64_t>(outputFrameAt(c.plan, job.firstFrame)) -
                   static_cast<std::int64_t>(outputFrameAt(c.plan, lane.framesFed)) +
                   static_cast<std::int64_t>(lane.framesMade);
    }
    forEachMixedPiece(c, job, state, [&](std::uint64_t, std::size_t count, const float* frames) {
        feedLane(c, job, lane, state, out, frames, count);
    });
    if (job.signalEnds) flushLane(c, job, lane, state, out);
}

// --- reading and queueing -------------------------------------------------

void readUpTo(SampleConversion& c, std::uint64_t dataByte) {
    if (c.dataBytes != kUnknownBytes) dataByte = std::min(dataByte, c.dataBytes);
    while (!c.inputEnded && c.windowStart + c.window.size() < dataByte) {
        const std::size_t have = c.window.size();
        const std::size_t wanted = static_cast<std::size_t>(dataByte - (c.windowStart + have));
        c.window.resize(have + wanted);
        bool failed = false;
        const std::size_t got = c.read(c.window.data() + have, wanted, &failed);
        c.window.resize(have + got);
        c.bytesRead += got;
        if (failed) c.readFailed = true;
        if (failed || got < wanted) c.inputEnded = true;
    }
    if (c.dataBytes != kUnknownBytes && c.bytesRead >= c.dataBytes) c.inputEnded = true;
    if (c.inputEnded) c.inputFrames = std::min(c.inputFrames, framesInBytes(c.format, c.bytesRead));
}

void dropWindowBefore(SampleConversion& c, std::uint64_t dataByte) {
    if (dataByte <= c.windowStart) return;
    const std::size_t dropped = static_cast<std::size_t>(std::min<std::uint64_t>(dataByte - c.windowStart, c.window.size()));
    c.window.erase(c.window.begin(), c.window.begin() + static_cast<std::ptrdiff_t>(dropped));
    c.windowStart += dropped;
}

std::uint64_t overlapBefore(const SampleConversion& c, std::uint64_t frame) {
    return c.continuous ? 0 : std::min(frame, c.plan.overlapFrames);
}

std::uint64_t overlapAfter(const SampleConversion& c) { return c.continuous ? 0 : c.plan.overlapFrames; }

// Lays out the next block's job, reading what it needs; false when the
// input has no more blocks.
bool prepareNextJob(SampleConversion& c, ConversionJob& job) {
    const std::uint64_t blockFrames = c.plan.blockFrames;
    const std::uint64_t start = c.nextBlock * blockFrames;
    const std::uint64_t wantedEnd = start + blockFrames + overlapAfter(c);
    const std::uint64_t firstFrame = start - overlapBefore(c, start);
    const std::uint64_t firstBlock = blockOfFrame(c, firstFrame);
    readUpTo(c, bytesOfBlocksCovering(c, wantedEnd));
    if (c.readFailed || start >= c.inputFrames) return false;

    job.bytesFirstFrame = firstBlock * c.format.framesPerBlock;
    job.firstFrame = firstFrame;
    job.endFrame = std::min(wantedEnd, c.inputFrames);
    job.signalEnds = c.inputFrames < wantedEnd;
    const std::uint64_t blockEnd = start + blockFrames;
    const bool lastBlock = c.inputFrames <= blockEnd;
    const std::uint64_t totalOutput = outputFramesOf(c.plan, c.inputFrames);
    job.lastBlock = lastBlock;
    job.lane = static_cast<unsigned>(c.nextBlock % std::max<std::size_t>(c.lanes.size(), 1));
    if (c.continuous) {
        // The resampler's output runs behind its input by its delay: each
        // job takes what comes, the last one up to the total.
        job.outputFirst = c.continuousOutput;
        job.outputEnd = lastBlock ? totalOutput : UINT64_MAX;
        job.output.clear();
    } else {
        job.outputFirst = outputFrameAt(c.plan, start);
        job.outputEnd = lastBlock ? totalOutput : outputFrameAt(c.plan, blockEnd);
    }

    const std::uint64_t bytesFirst = byteOfBlock(c, firstBlock);
    const std::uint64_t bytesEnd = std::min(c.windowStart + c.window.size(), bytesOfBlocksCovering(c, job.endFrame));
    const std::uint8_t* bytes = c.window.data() + (bytesFirst - c.windowStart);
    const auto size = static_cast<std::size_t>(bytesEnd - bytesFirst);
    if (c.mixesAhead) {
        job.mixed.clear();
        forEachMixedPieceOf(c, bytes, size, job.bytesFirstFrame, job.firstFrame, job.endFrame, c.mainState,
                            [&](std::uint64_t, std::size_t count, const float* frames) {
                                job.mixed.insert(job.mixed.end(), frames, frames + count * c.mix.outputChannels);
                            });
    } else {
        job.bytes.assign(bytes, bytes + size);
    }

    ++c.nextBlock;
    const std::uint64_t nextStart = c.nextBlock * blockFrames;
    dropWindowBefore(c, byteOfBlock(c, blockOfFrame(c, nextStart - overlapBefore(c, nextStart))));
    return true;
}

void runJobHere(SampleConversion& c, ConversionJob& job) {
    convertJob(c, job, c.workerStates[0]);
    if (c.continuous) {
        if (job.lastBlock) job.output.resize(static_cast<std::size_t>(job.outputEnd - job.outputFirst) * 2, 0);
        job.outputEnd = job.outputFirst + job.output.size() / 2;
        c.continuousOutput = job.outputEnd;
    }
    job.task.done = true;
}

// Keeps as many jobs in flight as the threads can work on, in block order.
void queueJobs(SampleConversion& c) {
    while (!c.allQueued && c.inFlight.size() < c.maxInFlight && !c.spare.empty()) {
        ConversionJob* job = c.spare.back();
        if (!prepareNextJob(c, *job)) {
            c.allQueued = true;
            return;
        }
        c.spare.pop_back();
        c.inFlight.push_back(job);
        if (c.threads == 0) {
            runJobHere(c, *job);
        } else {
            submitConversionTask(c.workers, job->task, job->lane % c.threads);
        }
    }
}

void retireFrontJob(SampleConversion& c) {
    c.spare.push_back(c.inFlight.front());
    c.inFlight.pop_front();
    c.frontTaken = 0;
}

void setUpWorkerState(const SampleConversion& c, ConversionWorkerState& state) {
    const auto frames = static_cast<std::size_t>(c.framesPerPiece);
    state.decoded.resize(frames * c.mix.inputChannels);
    state.mixed.resize(frames * c.mix.outputChannels);
    if (c.plan.resampling) {
        // What a piece makes at the ratio, and a margin for what the
        // resampler held back from the piece before.
        const std::size_t made = static_cast<std::size_t>(outputFramesOf(c.plan, frames)) + 64;
        state.resampled.resize(made * c.mix.outputChannels);
    }
}

bool setUpLanes(SampleConversion& c, unsigned count, ConversionSetUp* outcome, std::string* resamplerError) {
    c.lanes.resize(count);
    for (ConversionLane& lane : c.lanes) {
        if (!createResampler(lane.resampler, c.format.sampleRate, c.mix.outputChannels, resamplerError)) {
            *outcome = ConversionSetUp::noResampler;
            return false;
        }
    }
    return true;
}

bool setUpJobs(SampleConversion& c, unsigned jobCount) {
    // The largest a job of the plan gets, so that no job allocates.
    const std::uint64_t frames = c.plan.blockFrames + 2 * c.plan.overlapFrames + 2 * c.format.framesPerBlock;
    const auto bytes = static_cast<std::size_t>(bytesOfBlocksCovering(c, frames));
    const auto mixedSamples = static_cast<std::size_t>(frames) * c.mix.outputChannels;
    // In one piece a job also takes what the resampler held back from the
    // one before, and the last one its tail: far less than this margin.
    const std::uint64_t margin = c.continuous ? 16384 : 1;
    const auto samples = static_cast<std::size_t>(outputFramesOf(c.plan, c.plan.blockFrames) + margin) * 2;
    c.window.reserve(bytes + c.format.blockBytes);
    for (unsigned i = 0; i < jobCount; ++i) {
        ConversionJob* job = new (std::nothrow) ConversionJob;
        if (job == nullptr) return false;
        c.spare.push_back(job);
        job->task.run = [&c, job](unsigned worker) { convertJob(c, *job, c.workerStates[worker]); };
        if (c.mixesAhead) {
            job->mixed.reserve(mixedSamples);
        } else {
            job->bytes.reserve(bytes);
        }
        job->output.reserve(samples);
    }
    return true;
}

bool setUp(SampleConversion& c, unsigned threads, ConversionSetUp* outcome, std::string* resamplerError) {
    c.mix = channelMixFor(c.format.channels, c.format.channelMask);
    c.plan = blockPlanFor(c.format.sampleRate);
    c.continuous = c.plan.resampling && c.plan.ratioInput > kLargestBlockRatio;
    c.framesPerPiece = divideRoundingUp(kFramesPerPiece, c.format.framesPerBlock) * c.format.framesPerBlock;
    const std::uint64_t mixedFrameBytes = sizeof(float) * c.mix.outputChannels;
    c.mixesAhead = c.format.blockBytes > c.format.framesPerBlock * mixedFrameBytes;
    const std::uint64_t jobFrameBytes =
        c.mixesAhead ? mixedFrameBytes : divideRoundingUp(c.format.blockBytes, c.format.framesPerBlock);
    const std::uint64_t jobFrames = kJobInputBytes / jobFrameBytes;
    if (c.continuous) {
        // In one piece no cut needs to fall on a whole output frame.
        c.plan.blockFrames = std::max<std::uint64_t>(1, jobFrames);
    } else {
        const std::uint64_t overlaps = 2 * c.plan.overlapFrames;
        limitBlockFrames(c.plan, jobFrames > overlaps ? jobFrames - overlaps : 0);
    }
    setUpWorkerState(c, c.mainState);
    const unsigned lanes = c.continuous ? 1 : kLanes;
    if (c.plan.resampling && !setUpLanes(c, lanes, outcome, resamplerError)) return false;
    // Without a resampler a job depends on nothing before it; every job
    // still goes to the worker of its lane, which keeps the order simple.
    if (c.continuous) threads = 0;
    threads = std::min(threads, lanes);
    c.workerStates.resize(std::max(threads, 1u));
    for (ConversionWorkerState& state : c.workerStates) setUpWorkerState(c, state);
    c.maxInFlight = threads == 0 ? 1 : lanes * kJobsPerLane;
    if (!setUpJobs(c, c.maxInFlight)) return false;
    c.threads = threads == 0 ? 0 : startConversionWorkers(c.workers, threads);
    if (c.threads == 0) c.maxInFlight = 1;
    return true;
}

}  // namespace

SampleConversion* createSampleConversion(const InputFormat& format, DataReader read, std::uint64_t dataBytes,
                                         unsigned threads, ConversionSetUp* outcome,
                                         std::string* resamplerError) {
    *outcome = ConversionSetUp::outOfMemory;
    SampleConversion* conversion = new (std::nothrow) SampleConversion;
    if (conversion == nullptr) return nullptr;
    conversion->format = format;
    conversion->read = std::move(read);
    conversion->dataBytes = dataBytes;
    conversion->inputFrames = format.totalFrames;
    // note: the vectors' own allocations report a shortage by throwing;
    // the set-up is where every buffer of the run is obtained.
    try {
        if (!setUp(*conversion, threads, outcome, resamplerError)) return nullptr;
    } catch (const std::bad_alloc&) {
        *outcome = ConversionSetUp::outOfMemory;
        return nullptr;
    }
    *outcome = ConversionSetUp::ready;
    return conversion;
}

std::size_t readConvertedSamples(SampleConversion& c, std::int16_t* samples, std::size_t count, bool* failed) {
    *failed = false;
    std::size_t written = 0;
    while (written < count) {
        queueJobs(c);
        if (c.inFlight.empty()) {
            *failed = c.readFailed && written == 0;
            c.samplesHandedOut += written;
            return written;
        }
        ConversionJob& front = *c.inFlight.front();
        if (c.threads != 0) waitForConversionTask(c.workers, front.task);
        const std::size_t left = front.output.size() - c.frontTaken;
        const std::size_t taken = std::min(left, count - written);
        std::memcpy(samples + written, front.output.data() + c.frontTaken, taken * sizeof *samples);
        written += taken;
        c.frontTaken += taken;
        if (c.frontTaken == front.output.size()) retireFrontJob(c);
    }
    c.samplesHandedOut += written;
    return written;
}

std::uint64_t convertedFrames(const SampleConversion& c) { return outputFramesOf(c.plan, c.inputFrames); }

std::uint64_t dataBytesConsumed(const SampleConversion& c) {
    if (c.dataBytes == kUnknownBytes || c.inputFrames == kUnknownFrames) return c.bytesRead;
    const std::uint64_t total = convertedFrames(c);
    if (total == 0) return c.dataBytes;
    // In long double: the product of two 64-bit counts.
    const long double share = static_cast<long double>(c.samplesHandedOut / 2) / static_cast<long double>(total);
    return static_cast<std::uint64_t>(share * static_cast<long double>(c.dataBytes));
}

void destroySampleConversion(SampleConversion* c) {
    if (c->threads != 0) stopConversionWorkers(c->workers);
    for (ConversionLane& lane : c->lanes) destroyResampler(lane.resampler);
    for (ConversionJob* job : c->inFlight) delete job;
    for (ConversionJob* job : c->spare) delete job;
    delete c;
}
