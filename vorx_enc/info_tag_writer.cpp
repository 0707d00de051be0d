#include "info_tag_writer.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "crc16.h"
#include "info_frame.h"
#include "mpeg_frame.h"
#include "name_kind.h"
#include "vorx_enc/vorx_enc.h"

namespace vorx {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct ScannedFile {
    std::vector<std::uint8_t> infoFrame;
    std::vector<std::uint64_t> frameOffsets;  // of the audio frames
    std::uint64_t streamBytes = 0;            // up to the end of the last whole frame
    std::uint32_t audioBitrate = 0;
    std::uint16_t audioCrc = 0;
};

// Reads one frame at the file's position into *frame; false at the end of
// the file or at anything that is not a whole frame.
bool readFrame(std::FILE* file, std::vector<std::uint8_t>* frame, FrameHeader* header) {
    frame->resize(kFrameHeaderBytes);
    if (std::fread(frame->data(), 1, kFrameHeaderBytes, file) != kFrameHeaderBytes) return false;
    if (!readHeader(frame->data(), header)) return false;
    const std::size_t length = frameBytes(*header);
    frame->resize(length);
    const std::size_t rest = length - kFrameHeaderBytes;
    return std::fread(frame->data() + kFrameHeaderBytes, 1, rest, file) == rest;
}

ResultCode scanFile(std::FILE* file, ScannedFile* scanned) {
    FrameHeader infoHeader;
    if (!readFrame(file, &scanned->infoFrame, &infoHeader) ||
        !isOurInfoFrame(scanned->infoFrame.data(), scanned->infoFrame.size())) {
        return std::ferror(file) != 0 ? kVorxFileUnreadable : kVorxNotOurStream;
    }
    scanned->streamBytes = scanned->infoFrame.size();
    std::vector<std::uint8_t> frame;
    FrameHeader header;
    while (readFrame(file, &frame, &header) && sameStream(header, infoHeader)) {
        scanned->frameOffsets.push_back(scanned->streamBytes);
        scanned->streamBytes += frame.size();
        scanned->audioBitrate = header.bitrate;
        scanned->audioCrc = crc16(frame.data(), frame.size(), scanned->audioCrc);
    }
    return std::ferror(file) != 0 ? kVorxFileUnreadable : kVorxOk;
}

// Entry i: where the audio frame at i percent of the playing time begins, in
// 256ths of the stream's bytes.
std::array<std::uint8_t, kTocEntries> tableOfContents(const ScannedFile& scanned) {
    std::array<std::uint8_t, kTocEntries> toc = {};
    const std::size_t frames = scanned.frameOffsets.size();
    if (frames == 0) return toc;
    for (std::size_t i = 0; i < kTocEntries; ++i) {
        const std::uint64_t offset = scanned.frameOffsets[i * frames / kTocEntries];
        const std::uint64_t entry = offset * 256 / scanned.streamBytes;
        toc[i] = static_cast<std::uint8_t>(entry < 255 ? entry : 255);
    }
    return toc;
}

// The C library says ENOMEM when it had no memory for the stream itself:
// the file may be fine.
ResultCode openFailure(ResultCode otherwise) { return errno == ENOMEM ? kVorxOutOfMemory : otherwise; }

ResultCode writeInfoFrame(const char* fileName, const std::vector<std::uint8_t>& frame) {
    File file(std::fopen(fileName, "r+b"));
    if (!file) return openFailure(kVorxFileWriteFailed);
    if (std::fwrite(frame.data(), 1, frame.size(), file.get()) != frame.size()) return kVorxFileWriteFailed;
    return std::fclose(file.release()) == 0 ? kVorxOk : kVorxFileWriteFailed;
}

}  // namespace

ResultCode completeInfoTag(const char* fileName, const StreamRecord* record) {
    // Looked at before either open: a FIFO would keep the reader waiting
    // for a writer (the program's own output, read to its end, has none
    // left), and a terminal for a line.
    if (isSpecialFile(fileName)) return kVorxNotAFileOnDisk;
    ScannedFile scanned;
    {
        File file(std::fopen(fileName, "rb"));
        if (!file) return openFailure(kVorxFileUnreadable);
        const ResultCode result = scanFile(file.get(), &scanned);
        if (result != kVorxOk) return result;
    }
    if (record != nullptr &&
        (record->audioFrames != scanned.frameOffsets.size() || record->streamBytes != scanned.streamBytes)) {
        return kVorxFileMismatch;
    }

    InfoContents contents;
    contents.audioFrames = static_cast<std::uint32_t>(scanned.frameOffsets.size());
    // A 32-bit field: the program's inputs stay below 2 GiB, and their
    // encoded streams far below 4 GiB.
    contents.streamBytes = static_cast<std::uint32_t>(scanned.streamBytes);
    contents.toc = tableOfContents(scanned);
    contents.audioBitrate = scanned.audioBitrate;
    contents.audioCrc = scanned.audioCrc;
    if (record != nullptr) {
        contents.hasGapless = true;
        contents.gapless = record->gapless;
    } else {
        // Filled once with the exact figures already: keep them.
        contents.hasGapless = readGapless(scanned.infoFrame.data(), &contents.gapless);
    }
    fillInfoFrame(scanned.infoFrame.data(), contents);
    return writeInfoFrame(fileName, scanned.infoFrame);
}

}  // namespace vorx
