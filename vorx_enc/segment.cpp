#include "segment.h"

#include <new>

#include "frame_assembler.h"
#include "result_codes.h"
#include "shine_engine.h"

namespace vorx {
namespace {

// Frames complete in the assembler, into *out until it holds `wanted`.
bool collect(FrameAssembler* assembler, std::vector<std::uint8_t>* out, std::size_t wanted, std::size_t* taken) {
    std::size_t now = 0;
    if (!assembler->takeFrames(out, wanted - *taken, &now)) return false;
    *taken += now;
    return true;
}

ResultCode encodeFrames(ShineEngine* engine, const StreamFormat& format, const std::atomic<bool>& stop,
                        Segment* segment) {
    const std::size_t values = std::size_t{kSamplesPerFrame} * channelCount(format.mode);
    const std::size_t passes = segment->framesDropped + segment->framesKept;
    if (segment->input.size() != passes * values) return kVorxEngineFault;
    FrameAssembler assembler;
    assembler.reset(format);
    std::vector<std::uint8_t> dropped;
    std::size_t droppedTaken = 0, keptTaken = 0;
    std::vector<std::int16_t> silence(values, 0);
    // One pass more than the segment's frames: the engine keeps the last
    // bytes of a frame back until its next pass, and its own flush leaves
    // them out. The extra pass is silence; its own frame is never taken.
    // When the last frame came out whole, nothing was kept back.
    for (std::size_t pass = 0; pass <= passes; ++pass) {
        if (pass == passes && keptTaken == segment->framesKept) break;
        if (stop.load(std::memory_order_relaxed)) return kVorxEngineFault;
        std::int16_t* data = pass < passes ? &segment->input[pass * values] : silence.data();
        std::size_t byteCount = 0;
        const std::uint8_t* bytes = engine->encodePass(data, &byteCount);
        if (bytes != nullptr) assembler.append(bytes, byteCount);
        if (droppedTaken < segment->framesDropped &&
            !collect(&assembler, &dropped, segment->framesDropped, &droppedTaken)) {
            return kVorxEngineFault;
        }
        if (droppedTaken == segment->framesDropped &&
            !collect(&assembler, &segment->frames, segment->framesKept, &keptTaken)) {
            return kVorxEngineFault;
        }
    }
    return keptTaken == segment->framesKept ? kVorxOk : kVorxEngineFault;
}

}  // namespace

ResultCode encodeSegment(const StreamFormat& format, const std::atomic<bool>& stop, Segment* segment) {
    ResultCode result = kVorxOutOfMemory;
    // A worker thread has nobody to hand an exception to.
    try {
        segment->frames.clear();
        segment->frames.reserve(segment->framesKept * largestFrameBytes(format));
        ShineEngine engine;
        // The settings were checked at the stream's opening; the engine
        // fails only for memory.
        if (engine.open(format)) result = encodeFrames(&engine, format, stop, segment);
    } catch (const std::bad_alloc&) {
        result = kVorxOutOfMemory;
    }
    if (result != kVorxOk) std::vector<std::uint8_t>().swap(segment->frames);
    segment->result = result;
    return result;
}

}  // namespace vorx
