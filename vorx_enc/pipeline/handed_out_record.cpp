/*
 * Keeps running totals over a stream's output, so that fill can describe it without the stream
 * being read again. The Info frame has to be added before the first segment, because table of
 * contents offsets are taken from the byte count so far; it enters neither the checksum nor the
 * frame count.
 */
#include "pipeline/handed_out_record.h"

#include "mpeg/crc16.h"

namespace vorx {

void HandedOutRecord::addInfoFrame(std::size_t bytes) {
    infoFrameBytes_ = static_cast<std::uint32_t>(bytes);
    bytes_ += bytes;
}

void HandedOutRecord::addSegment(const SegmentOutput& output) {
    const std::uint8_t* frames = output.frames.data();
    audioCrc_ = crc16Joined(audioCrc_, output.crc, output.frames.size());
    std::size_t at = 0, last = 0;
    for (const std::uint16_t length : output.frameLengths) {
        toc_.addFrame(bytes_ + at);
        if (frames_ == 0) {
            firstFrameBytes_ = length;
            firstFrameCheck_ = frameCheck(frames + at, length);
        }
        last = at;
        at += length;
        ++frames_;
    }
    // With lengths 417 and 418, `last` is 417 here. A segment without frames leaves the earlier
    // last frame in place.
    if (!output.frameLengths.empty()) {
        lastFrameBytes_ = output.frameLengths.back();
        lastFrameCheck_ = frameCheck(frames + last, lastFrameBytes_);
    }
    bytes_ += output.frames.size();
}

void HandedOutRecord::fill(StreamRecord* record) const {
    record->audioFrames = static_cast<std::uint32_t>(frames_);
    record->streamBytes = bytes_;
    record->infoFrameBytes = infoFrameBytes_;
    record->audioCrc = audioCrc_;
    record->toc = toc_.table(bytes_);
    record->firstFrameBytes = firstFrameBytes_;
    record->firstFrameCheck = firstFrameCheck_;
    record->lastFrameBytes = lastFrameBytes_;
    record->lastFrameCheck = lastFrameCheck_;
}

}  // namespace vorx
