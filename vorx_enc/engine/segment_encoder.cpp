#include "engine/segment_encoder.h"

#include <limits>

#include "bounded_vector.h"

#include "engine/frame_assembler.h"
#include "vorx_enc/vorx_enc.h"
#include "pipeline/segment_grid.h"
#include "engine/shine_engine.h"

namespace vorx {
namespace {

// Complete frames in the assembler go to *out until it holds `wanted`.
[[nodiscard]] bool collect(FrameAssembler* assembler, BoundedVector<std::uint8_t>* out,
                           BoundedVector<std::uint16_t>* lengths, std::size_t wanted, std::size_t* taken) {
    std::size_t now = 0;
    if (!assembler->takeFrames(out, lengths, wanted - *taken, &now)) return false;
    *taken += now;
    return true;
}

// What one segment's engine needs, made before its first frame.
struct EngineRun {
    ShineEngine engine;
    FrameAssembler assembler;
    BoundedVector<std::uint8_t> dropped;
    BoundedVector<std::uint16_t> droppedLengths;
    BoundedVector<std::int16_t> silence;
};

[[nodiscard]] ResultCode encodeFrames(EngineRun* run, SegmentInput& input, std::size_t framesDropped, SegmentOutput* output,
                        const std::atomic<bool>& stop) {
    std::size_t droppedTaken = 0, keptTaken = 0;
    // Until the segment is complete its length is open: each real pass
    // completes at most its own frame, so every complete frame is kept.
    std::size_t keptWanted = std::numeric_limits<std::size_t>::max();
    for (std::size_t pass = 0;; ++pass) {
        if (stop.load(std::memory_order_relaxed)) return kVorxEngineFault;
        std::int16_t* data = input.frame(pass);
        const bool real = data != nullptr;
        if (!real) {
            // The engine keeps the last bytes of a frame back until its
            // next pass, and its own flush leaves them out: one pass of
            // silence pushes them out, its own frame never taken. When the
            // last frame came out whole, nothing was kept back.
            if (input.framesGathered() < framesDropped) return kVorxEngineFault;
            keptWanted = input.framesGathered() - framesDropped;
            if (keptTaken == keptWanted) break;
            data = run->silence.data();
        }
        std::size_t byteCount = 0;
        const std::uint8_t* bytes = run->engine.encodePass(data, &byteCount);
        if (real) input.passed(pass);
        if (bytes != nullptr && !run->assembler.append(bytes, byteCount)) return kVorxEngineFault;
        if (droppedTaken < framesDropped &&
            !collect(&run->assembler, &run->dropped, &run->droppedLengths, framesDropped, &droppedTaken)) {
            return kVorxEngineFault;
        }
        if (droppedTaken == framesDropped &&
            !collect(&run->assembler, &output->frames, &output->frameLengths, keptWanted, &keptTaken)) {
            return kVorxEngineFault;
        }
        if (!real) break;
    }
    return keptTaken == keptWanted ? kVorxOk : kVorxEngineFault;
}

bool encodeSegment(const StreamFormat& format, SegmentInput& input, std::size_t framesDropped,
                   SegmentOutput* output, const std::atomic<bool>& stop) {
    const std::size_t frameBytes = largestFrameBytes(format);
    const auto segmentFrames = static_cast<std::size_t>(kSegmentInputFrames);
    const auto primingFrames = static_cast<std::size_t>(kPrimingFrames);
    // Everything is allocated here, before the first frame: a failure now
    // leaves the segment as it was, for another thread to encode. The
    // output's room stays with the job for its next segment.
    EngineRun run;
    const bool prepared = output->frames.reserve(segmentFrames * frameBytes) &&
                          output->frameLengths.reserve(segmentFrames) && run.assembler.reset(format) &&
                          run.dropped.reserve(primingFrames * frameBytes) && run.droppedLengths.reserve(primingFrames) &&
                          run.silence.reserve(std::size_t{kSamplesPerFrame} * channelCount(format.mode)) &&
                          run.silence.resize(run.silence.capacity());
    // The settings were checked at the stream's opening; the engine fails
    // only for memory.
    if (!prepared || !run.engine.open(format)) return false;

    const ResultCode result = encodeFrames(&run, input, framesDropped, output, stop);
    if (result != kVorxOk) {
        output->frames.clear();
        output->frameLengths.clear();
    }
    output->result = result;
    return true;
}

}  // namespace

SegmentEncoder engineSegmentEncoder(const StreamFormat& format) {
    // Small enough for std::function to hold in place: making it allocates
    // nothing.
    return [format](SegmentInput& input, std::size_t framesDropped, SegmentOutput* output,
                    const std::atomic<bool>& stop) { return encodeSegment(format, input, framesDropped, output, stop); };
}

}  // namespace vorx
