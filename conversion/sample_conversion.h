#ifndef VORX_SAMPLE_CONVERSION_H
#define VORX_SAMPLE_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "block_plan.h"
#include "channel_mixdown.h"
#include "conversion_workers.h"
#include "resampler.h"
#include "sample_format.h"

// The input's data chunk, converted to the stream's 44100 Hz stereo 16-bit
// samples: decoded, mixed down, resampled and dithered in jobs of fixed
// input blocks on the conversion's own threads, and handed out in order.
// What comes out depends on the input alone: not on how many threads run,
// nor on how the caller asks for it.

// Where the data chunk's bytes come from: reads up to count bytes and
// returns how many it got; sets *failed on a read error (a short count
// alone is the end of the data).
using DataReader = std::function<std::size_t(std::uint8_t* bytes, std::size_t count, bool* failed)>;

// One job's input and output.
struct ConversionJob {
    ConversionTask task;
    // Whole input blocks (the data's last one may be partial), the first of
    // them starting at frame bytesFirstFrame; or, where the input's frames
    // are wider than mixed ones, the frames [firstFrame, endFrame) as the
    // main thread mixed them down.
    std::vector<std::uint8_t> bytes;
    std::uint64_t bytesFirstFrame = 0;
    std::vector<float> mixed;
    // The frames fed to the resampler, and whether the signal ends there.
    std::uint64_t firstFrame = 0;
    std::uint64_t endFrame = 0;
    bool signalEnds = false;
    bool lastBlock = false;
    unsigned lane = 0;
    // The output frames it makes, as stereo 16-bit samples.
    std::uint64_t outputFirst = 0;
    std::uint64_t outputEnd = 0;
    std::vector<std::int16_t> output;
};

// One of a fixed number of resamplers that the jobs take turns on, block
// k on lane k mod the lane count, each lane's jobs in block order: a lane's
// resampler runs on from one of its jobs to the next, so that none starts
// afresh, and what it holds from the last job is past the overlap that the
// next one drops. The lanes, not the threads, decide every value, so the
// thread count changes nothing.
struct ConversionLane {
    Resampler resampler;
    std::uint64_t framesFed = 0;   // input frames given, all its jobs together
    std::uint64_t framesMade = 0;  // output frames it made of them
    bool ended = false;            // flushed: the next job starts it afresh
};

// A worker's buffers, used by one job at a time.
struct ConversionWorkerState {
    std::vector<float> decoded;
    std::vector<float> mixed;
    std::vector<float> resampled;
};

struct SampleConversion {
    InputFormat format;
    ChannelMix mix;
    BlockPlan plan;
    // A rate ratio whose cuts would lie too far apart for blocks: the jobs
    // then run one after another through one resampler, on the main thread.
    bool continuous = false;
    // Frames wider than mixed ones (many channels, 64-bit float) are mixed
    // down on the main thread as it reads, so that a job holds at most
    // mixed frames, whatever the input.
    bool mixesAhead = false;
    std::uint64_t framesPerPiece = 0;  // decoded at a time, whole blocks

    DataReader read;
    std::uint64_t dataBytes = 0;  // the data chunk's length, or UINT64_MAX
    std::uint64_t bytesRead = 0;
    bool inputEnded = false;
    bool readFailed = false;
    // The frames of the input: its length as far as known (the fact count
    // or the data's whole frames), settled when the data ends.
    std::uint64_t inputFrames = kUnknownFrames;
    // Read bytes from window's first one on, which lies at data byte windowStart.
    std::vector<std::uint8_t> window;
    std::uint64_t windowStart = 0;
    std::uint64_t nextBlock = 0;
    bool allQueued = false;

    std::vector<ConversionLane> lanes;
    std::vector<ConversionWorkerState> workerStates;
    ConversionWorkerState mainState;  // the main thread's, for mixing ahead
    ConversionWorkers workers;
    unsigned threads = 0;
    unsigned maxInFlight = 1;
    std::deque<ConversionJob*> inFlight;
    std::vector<ConversionJob*> spare;
    std::size_t frontTaken = 0;  // samples of the front job handed out
    std::uint64_t samplesHandedOut = 0;
    std::uint64_t continuousOutput = 0;  // output frames made so far, continuous mode
};

enum class ConversionSetUp { ready, outOfMemory, noResampler };

// Sets up the conversion of an input of this format, its data read through
// read (dataBytes long, or UINT64_MAX up to its end), on up to threads
// threads of its own (0 for none: the caller's thread does the work).
// Returns null with the reason in *outcome (and libsoxr's text in
// *resamplerError) when it cannot.
SampleConversion* createSampleConversion(const InputFormat& format, DataReader read, std::uint64_t dataBytes,
                                         unsigned threads, ConversionSetUp* outcome,
                                         std::string* resamplerError);

// Writes up to count converted samples (stereo, interleaved) and returns
// how many; 0 at the end. Sets *failed, returning 0, once the samples
// before a read error have all been handed out.
std::size_t readConvertedSamples(SampleConversion& conversion, std::int16_t* samples, std::size_t count,
                                 bool* failed);

// The data chunk's bytes that the samples handed out so far stand for.
std::uint64_t dataBytesConsumed(const SampleConversion& conversion);

// The output frames the whole input makes, once its length is known.
std::uint64_t convertedFrames(const SampleConversion& conversion);

// Joins the threads and frees everything; the successful path's end.
void destroySampleConversion(SampleConversion* conversion);

#endif
