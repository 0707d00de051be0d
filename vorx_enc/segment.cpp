#include "segment.h"

#include <limits>
#include <new>

#include "frame_assembler.h"
#include "vorx_enc/vorx_enc.h"
#include "segment_grid.h"
#include "shine_engine.h"

namespace vorx {
namespace {

// Complete frames in the assembler go to *out until it holds `wanted`.
bool collect(FrameAssembler* assembler, std::vector<std::uint8_t>* out, std::size_t wanted, std::size_t* taken) {
    std::size_t now = 0;
    if (!assembler->takeFrames(out, wanted - *taken, &now)) return false;
    *taken += now;
    return true;
}

ResultCode encodeFrames(ShineEngine* engine, const StreamFormat& format, const std::atomic<bool>& stop,
                        SegmentInput* input, Segment* segment) {
    const std::size_t values = std::size_t{kSamplesPerFrame} * channelCount(format.mode);
    // Everything is allocated before the first input frame is taken: a
    // segment that runs short has then lost nothing, and another thread can
    // encode it from the same input.
    FrameAssembler assembler;
    assembler.reset(format);
    std::vector<std::uint8_t> dropped;
    dropped.reserve(segment->framesDropped * largestFrameBytes(format));
    std::vector<std::int16_t> silence(values, 0);  // for the one pass after the input
    std::size_t droppedTaken = 0, keptTaken = 0;
    // Until the segment is complete its length is open: each real pass
    // completes at most its own frame, so every complete frame is kept.
    std::size_t keptWanted = std::numeric_limits<std::size_t>::max();
    for (std::size_t pass = 0;; ++pass) {
        std::int16_t* data = input->frame(segment, pass);
        const bool real = data != nullptr;
        if (!real) {
            if (stop.load(std::memory_order_relaxed)) return kVorxEngineFault;
            // The engine keeps the last bytes of a frame back until its
            // next pass, and its own flush leaves them out: one pass of
            // silence pushes them out, its own frame never taken. When the
            // last frame came out whole, nothing was kept back.
            keptWanted = segment->framesKept;
            if (pass != segment->framesDropped + keptWanted) return kVorxEngineFault;
            if (keptTaken == keptWanted) break;
            data = silence.data();
        }
        std::size_t byteCount = 0;
        const std::uint8_t* bytes = engine->encodePass(data, &byteCount);
        if (real) input->release(segment, pass);
        if (bytes != nullptr) assembler.append(bytes, byteCount);
        if (droppedTaken < segment->framesDropped &&
            !collect(&assembler, &dropped, segment->framesDropped, &droppedTaken)) {
            return kVorxEngineFault;
        }
        if (droppedTaken == segment->framesDropped &&
            !collect(&assembler, &segment->frames, keptWanted, &keptTaken)) {
            return kVorxEngineFault;
        }
        if (!real) break;
    }
    return keptTaken == segment->framesKept ? kVorxOk : kVorxEngineFault;
}

}  // namespace

ResultCode encodeSegment(const StreamFormat& format, const std::atomic<bool>& stop, SegmentInput* input,
                         Segment* segment) {
    ResultCode result = kVorxOutOfMemory;
    // A worker thread has nobody to hand an exception to.
    try {
        segment->frames.clear();
        segment->frames.reserve(static_cast<std::size_t>(kSegmentInputFrames) * largestFrameBytes(format));
        ShineEngine engine;
        // The settings were checked at the stream's opening; the engine
        // fails only for memory.
        if (engine.open(format)) result = encodeFrames(&engine, format, stop, input, segment);
    } catch (const std::bad_alloc&) {
        result = kVorxOutOfMemory;
    }
    if (result != kVorxOk) std::vector<std::uint8_t>().swap(segment->frames);
    segment->result = result;
    return result;
}

}  // namespace vorx
