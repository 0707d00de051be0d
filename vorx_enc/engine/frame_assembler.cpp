#include "engine/frame_assembler.h"

#include <algorithm>
#include <iterator>

#include "engine/shine_engine.h"
#include "mpeg/side_info.h"

namespace vorx {
namespace {

constexpr unsigned kLargestGlobalGain = 255;

}  // namespace

bool FrameAssembler::reset(const StreamFormat& format) {
    format_ = format;
    expected_ = FrameHeader{};
    expected_.sampleRate = format.sampleRate;
    expected_.bitrate = format.bitrate;
    expected_.mode = format.mode;
    expected_.copyright = format.copyright;
    expected_.original = format.original;
    pending_.clear();
    // All it will hold: less than a frame waiting, and what one pass hands
    // out, at most the engine's 4 KiB buffer. Taken now, so that an engine
    // that started on its input needs no more memory.
    return pending_.reserve(largestFrameBytes(format) + 4096);
}

bool FrameAssembler::append(const std::uint8_t* bytes, std::size_t count) { return pending_.append(bytes, count); }

bool FrameAssembler::takeFrames(BoundedVector<std::uint8_t>* out, BoundedVector<std::uint16_t>* lengths,
                                std::size_t maxFrames, std::size_t* framesTaken) {
    *framesTaken = 0;
    std::size_t start = 0;
    while (*framesTaken < maxFrames && pending_.size() - start >= kFrameHeaderBytes) {
        FrameHeader header;
        if (!readHeader(&pending_[start], &header) || !sameStream(header, expected_) ||
            header.bitrate != expected_.bitrate) {
            return false;
        }
        // The engine sets the padding bit at 32 kHz for some bitrates without
        // writing the byte. Where no frame ever needs padding, the frame is
        // the unpadded length and the bit is simply wrong.
        const bool padded = header.padded && paddingEverNeeded(header.sampleRate, header.bitrate);
        const std::size_t length = frameBytes(header.sampleRate, header.bitrate, padded);
        if (pending_.size() - start < length) break;
        std::uint8_t* frame = &pending_[start];
        if (!padded) frame[2] = static_cast<std::uint8_t>(frame[2] & ~2U);
        if (!mendFrame(frame, length)) return false;
        if (!out->append(frame, length) || !lengths->push_back(static_cast<std::uint16_t>(length))) return false;
        start += length;
        ++*framesTaken;
    }
    pending_.eraseFront(start);
    return true;
}

bool FrameAssembler::mendFrame(std::uint8_t* frame, std::size_t length) const {
    const ChannelMode mode = format_.mode;
    const unsigned channels = channelCount(mode);
    // The engine never borrows from earlier frames; its main data must fit
    // the frame itself, or the frame is broken.
    if (mainDataBegin(frame) != 0) return false;
    std::size_t bits = 0;
    for (std::size_t granule = 0; granule < kGranules; ++granule) {
        for (unsigned channel = 0; channel < channels; ++channel) {
            bits += part23Length(frame, mode, granule, channel);
        }
    }
    if (bits > (length - kFrameHeaderBytes - sideInfoBytes(mode)) * 8) return false;

    for (std::size_t granule = 0; granule < kGranules; ++granule) {
        for (unsigned channel = 0; channel < channels; ++channel) {
            const unsigned gain = globalGain(frame, mode, granule, channel) + kGlobalGainRaise;
            setGlobalGain(frame, mode, granule, channel, std::min(gain, kLargestGlobalGain));
        }
    }
    return true;
}

}  // namespace vorx
