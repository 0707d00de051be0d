#include "tag/info_tag_writer.h"

#include <array>
#include <cstdio>
#include <memory>

#include "mpeg/crc16.h"
#include "platform/file_on_disk.h"
#include "tag/info_frame.h"
#include "platform/large_file.h"
#include "mpeg/mpeg_frame.h"
#include "vorx_enc/vorx_enc.h"
#include "tag/toc_sampler.h"

namespace vorx {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One frame read from the file, in place: the writers allocate nothing but
// the C library's stream. The largest frame that any header describes is
// 144 * 320 kbit/s / 32 kHz, padded (72 * 160 kbit/s / 8 kHz is as long).
class Frame {
public:
    static constexpr std::size_t kMostBytes = 144 * 320000 / 32000 + 1;

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return size_; }
    [[nodiscard]] bool resize(std::size_t size) {
        if (size > kMostBytes) return false;
        size_ = size;
        return true;
    }

private:
    std::array<std::uint8_t, kMostBytes> bytes_;
    std::size_t size_ = 0;
};

// Reads one frame at the file's position into *frame; false at the end of
// the file or at anything that is not a whole frame.
[[nodiscard]] bool readFrame(std::FILE* file, Frame* frame, FrameHeader* header) {
    if (!frame->resize(kFrameHeaderBytes)) return false;
    if (std::fread(frame->data(), 1, kFrameHeaderBytes, file) != kFrameHeaderBytes) return false;
    if (!readHeader(frame->data(), header)) return false;
    const std::size_t length = frameBytes(*header);
    if (!frame->resize(length)) return false;
    const std::size_t rest = length - kFrameHeaderBytes;
    return std::fread(frame->data() + kFrameHeaderBytes, 1, rest, file) == rest;
}

// The reserved Info frame at the file's start, or why there is none.
[[nodiscard]] ResultCode readInfoFrame(std::FILE* file, Frame* infoFrame, FrameHeader* header) {
    if (!readFrame(file, infoFrame, header) || !isOurInfoFrame(infoFrame->data(), infoFrame->size())) {
        return std::ferror(file) != 0 ? kVorxFileUnreadable : kVorxNotOurStream;
    }
    return kVorxOk;
}

// True when the frame at `offset` is of the stream's format, `length`
// bytes long, with the check kept.
[[nodiscard]] bool frameMatches(std::FILE* file, const FrameHeader& stream, std::uint64_t offset, std::uint32_t length,
                  std::uint32_t check) {
    Frame frame;
    FrameHeader header;
    return seekTo(file, offset) && readFrame(file, &frame, &header) && sameStream(header, stream) &&
           frame.size() == length && frameCheck(frame.data(), frame.size()) == check;
}

// True when a frame of the stream begins at `offset`: the stream would go
// on there, past its recorded end.
[[nodiscard]] bool frameBeginsAt(std::FILE* file, const FrameHeader& stream, std::uint64_t offset) {
    std::uint8_t bytes[kFrameHeaderBytes];
    FrameHeader header;
    return seekTo(file, offset) && std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes &&
           readHeader(bytes, &header) && sameStream(header, stream);
}

// The file holds the recorded stream, as a reading of it frame by frame
// would find it: an Info frame of the recorded length, the recorded first
// and last audio frames where they must be, and no frame of the stream
// after its end (another tool's tag may follow). Reads three frames and a
// header, not the whole file.
[[nodiscard]] ResultCode checkAgainstRecord(std::FILE* file, std::size_t infoBytes, const FrameHeader& stream,
                              const StreamRecord& record) {
    std::uint64_t length = 0;
    if (!fileLength(file, &length)) return kVorxFileUnreadable;
    bool same = infoBytes == record.infoFrameBytes && length >= record.streamBytes;
    if (same && record.audioFrames > 0) {
        same = frameMatches(file, stream, infoBytes, record.firstFrameBytes, record.firstFrameCheck) &&
               frameMatches(file, stream, record.streamBytes - record.lastFrameBytes, record.lastFrameBytes,
                            record.lastFrameCheck);
    }
    if (same && length > record.streamBytes) same = !frameBeginsAt(file, stream, record.streamBytes);
    if (std::ferror(file) != 0) return kVorxFileUnreadable;
    return same ? kVorxOk : kVorxFileMismatch;
}

// Without a record: every frame of the stream read once, the table of
// contents sampled as they pass, so memory stays flat however long it is.
[[nodiscard]] ResultCode scanFile(std::FILE* file, const Frame& infoFrame, const FrameHeader& infoHeader,
                    InfoContents* contents) {
    TocSampler toc;
    std::uint64_t streamBytes = infoFrame.size();
    Frame frame;
    FrameHeader header;
    while (readFrame(file, &frame, &header) && sameStream(header, infoHeader)) {
        toc.addFrame(streamBytes);
        streamBytes += frame.size();
        contents->audioBitrate = header.bitrate;
        contents->audioCrc = crc16(frame.data(), frame.size(), contents->audioCrc);
    }
    if (std::ferror(file) != 0) return kVorxFileUnreadable;
    contents->audioFrames = static_cast<std::uint32_t>(toc.frames());
    contents->streamBytes = streamBytes;
    contents->toc = toc.table(streamBytes);
    // Filled once with the exact figures already: keep them.
    contents->hasGapless = readGapless(infoFrame.data(), &contents->gapless);
    return kVorxOk;
}

void contentsFromRecord(const StreamRecord& record, InfoContents* contents) {
    contents->audioFrames = record.audioFrames;
    contents->streamBytes = record.streamBytes;
    contents->toc = record.toc;
    contents->audioBitrate = record.audioBitrate;
    contents->audioCrc = record.audioCrc;
    contents->hasGapless = true;
    contents->gapless = record.gapless;
}

// Opened again, and looked at again: the name may lead elsewhere by now.
[[nodiscard]] ResultCode writeInfoFrame(const char* fileName, const Frame& frame, BusyFileWait* wait) {
    std::FILE* opened = nullptr;
    const ResultCode openResult = openFileOnDisk(fileName, FileAccess::readWrite, wait, &opened);
    if (openResult != kVorxOk) return openResult;
    File file(opened);
    if (std::fwrite(frame.data(), 1, frame.size(), file.get()) != frame.size()) return kVorxFileWriteFailed;
    return std::fclose(file.release()) == 0 ? kVorxOk : kVorxFileWriteFailed;
}

}  // namespace

ResultCode completeInfoTag(const char* fileName, const StreamRecord* record) {
    // Only a file on a disk: a FIFO would keep the reader waiting for a
    // writer (the program's own output, read to its end, has none left),
    // and a terminal for a line.
    Frame infoFrame;
    InfoContents contents;
    BusyFileWait wait;
    {
        std::FILE* opened = nullptr;
        const ResultCode openResult = openFileOnDisk(fileName, FileAccess::read, &wait, &opened);
        if (openResult != kVorxOk) return openResult;
        File file(opened);
        FrameHeader infoHeader;
        ResultCode result = readInfoFrame(file.get(), &infoFrame, &infoHeader);
        if (result != kVorxOk) return result;
        if (record != nullptr) {
            result = checkAgainstRecord(file.get(), infoFrame.size(), infoHeader, *record);
            contentsFromRecord(*record, &contents);
        } else {
            result = scanFile(file.get(), infoFrame, infoHeader, &contents);
        }
        if (result != kVorxOk) return result;
    }
    // Read as one of ours above, so its header is whole.
    if (!fillInfoFrame(infoFrame.data(), contents)) return kVorxNotOurStream;
    return writeInfoFrame(fileName, infoFrame, &wait);
}

}  // namespace vorx
