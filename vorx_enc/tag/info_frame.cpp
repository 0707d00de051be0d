#include "tag/info_frame.h"

#include <cstdio>
#include <cstring>

#include "mpeg/crc16.h"

namespace vorx {
namespace {

constexpr char kInfoTag[4] = {'I', 'n', 'f', 'o'};
constexpr char kMark[8] = {'v', 'o', 'r', 'x', '_', 'e', 'n', 'c'};
constexpr char kEncoderPrefix[4] = {'V', 'O', 'R', 'X'};
constexpr std::size_t kEncoderNameBytes = 9;

constexpr std::uint32_t kFramesField = 0x01;
constexpr std::uint32_t kBytesField = 0x02;
constexpr std::uint32_t kTocField = 0x04;
constexpr std::uint32_t kQualityField = 0x08;
constexpr std::size_t kFlagsAt = 4;
constexpr std::size_t kFramesAt = 8;
constexpr std::size_t kExtensionAt = 120;  // with every field present
constexpr std::size_t kExtensionBytes = 36;
constexpr std::size_t kMarkAt = kExtensionAt + kExtensionBytes;
constexpr std::size_t kDataBytes = kMarkAt + sizeof kMark;

// Offsets inside the extension.
constexpr std::size_t kMethodAt = 9;
constexpr std::size_t kBitrateAt = 20;
constexpr std::size_t kDelayAt = 21;
constexpr std::size_t kMiscAt = 24;
constexpr std::size_t kMusicLengthAt = 28;
constexpr std::size_t kMusicCrcAt = 32;
constexpr std::size_t kTagCrcAt = 34;

constexpr std::uint8_t kConstantBitrateMethod = 1;

std::size_t tagOffset(ChannelMode mode) { return kFrameHeaderBytes + sideInfoBytes(mode); }

// A frame of the stream's bitrate when the header fits in it, as a decoder
// that knows no Info header expects; otherwise the smallest that holds it.
std::uint32_t infoBitrate(const StreamFormat& format) {
    const std::size_t needed = tagOffset(format.mode) + kDataBytes;
    if (frameBytes(format.sampleRate, format.bitrate, false) >= needed) return format.bitrate;
    std::size_t count = 0;
    const std::uint32_t* bitrates = layer3Bitrates(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (frameBytes(format.sampleRate, bitrates[i], false) >= needed) return bitrates[i];
    }
    return bitrates[count - 1];
}

void putBigEndian32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

void putBigEndian16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

// Source frequency in the top two bits, stereo mode in bits 2 to 4, in the
// extension's own numbering (0 mono, 1 stereo, 2 dual, 3 joint).
std::uint8_t miscByte(const FrameHeader& header) {
    static constexpr std::uint8_t kStereoMode[] = {1, 3, 2, 0};
    const unsigned frequency = header.sampleRate == 44100 ? 1U : header.sampleRate == 48000 ? 2U : 0U;
    const unsigned stereoMode = kStereoMode[static_cast<unsigned>(header.mode)];
    return static_cast<std::uint8_t>((frequency << 6) | (stereoMode << 2));
}

// The extension's first 9 bytes: "VORX" and the library's version.
void writeEncoderName(std::uint8_t* at) {
    char name[kEncoderNameBytes + 1];
    std::snprintf(name, sizeof name, "VORX%u.%-3u", unsigned{VORX_ENC_VERSION_MAJOR}, unsigned{VORX_ENC_VERSION_MINOR});
    std::memcpy(at, name, kEncoderNameBytes);
}

void fillExtension(std::uint8_t* frame, std::uint8_t* extension, const FrameHeader& header,
                   const InfoContents& contents) {
    writeEncoderName(extension);
    extension[kMethodAt] = kConstantBitrateMethod;
    extension[kBitrateAt] = static_cast<std::uint8_t>(contents.audioBitrate < 255 ? contents.audioBitrate : 255);
    const std::uint32_t delay = contents.gapless.encoderDelay & 0xFFF;
    const std::uint32_t padding = contents.gapless.padding & 0xFFF;
    extension[kDelayAt] = static_cast<std::uint8_t>(delay >> 4);
    extension[kDelayAt + 1] = static_cast<std::uint8_t>(((delay & 0xF) << 4) | (padding >> 8));
    extension[kDelayAt + 2] = static_cast<std::uint8_t>(padding);
    extension[kMiscAt] = miscByte(header);
    const bool fits = contents.streamBytes <= 0xFFFFFFFFU;
    putBigEndian32(extension + kMusicLengthAt, fits ? static_cast<std::uint32_t>(contents.streamBytes) : 0);
    putBigEndian16(extension + kMusicCrcAt, contents.audioCrc);
    // Over every byte of the frame before the checksum itself.
    const auto covered = static_cast<std::size_t>(extension + kTagCrcAt - frame);
    putBigEndian16(extension + kTagCrcAt, crc16(frame, covered));
}

}  // namespace

std::size_t reservedInfoFrameBytes(const StreamFormat& format) {
    return frameBytes(format.sampleRate, infoBitrate(format), false);
}

bool makeReservedInfoFrame(const StreamFormat& format, BoundedVector<std::uint8_t>* frame) {
    const std::size_t bytes = reservedInfoFrameBytes(format);
    frame->clear();
    if (!frame->reserve(bytes) || !frame->resize(bytes)) return false;
    writeHeader(format, infoBitrate(format), false, frame->data());
    std::uint8_t* tag = frame->data() + tagOffset(format.mode);
    std::memcpy(tag, kInfoTag, sizeof kInfoTag);
    std::memcpy(tag + kMarkAt, kMark, sizeof kMark);
    return true;
}

bool isOurInfoFrame(const std::uint8_t* frame, std::size_t length) {
    FrameHeader header;
    if (length < kFrameHeaderBytes || !readHeader(frame, &header) || frameBytes(header) != length) return false;
    const std::size_t tag = tagOffset(header.mode);
    if (length < tag + kDataBytes) return false;
    for (std::size_t i = kFrameHeaderBytes; i < tag; ++i) {
        if (frame[i] != 0) return false;
    }
    return std::memcmp(frame + tag, kInfoTag, sizeof kInfoTag) == 0 &&
           std::memcmp(frame + tag + kMarkAt, kMark, sizeof kMark) == 0;
}

// Where the extension begins in the data area, after the fields that the
// flags say are present.
std::size_t extensionOffset(const std::uint8_t* tag) {
    const std::uint32_t flags = (std::uint32_t{tag[kFlagsAt]} << 24) | (std::uint32_t{tag[kFlagsAt + 1]} << 16) |
                                (std::uint32_t{tag[kFlagsAt + 2]} << 8) | tag[kFlagsAt + 3];
    std::size_t at = kFramesAt;
    if ((flags & kFramesField) != 0) at += 4;
    if ((flags & kBytesField) != 0) at += 4;
    if ((flags & kTocField) != 0) at += kTocEntries;
    if ((flags & kQualityField) != 0) at += 4;
    return at <= kExtensionAt ? at : kExtensionAt;
}

bool readGapless(const std::uint8_t* frame, GaplessInfo* gapless) {
    FrameHeader header;
    if (!readHeader(frame, &header)) return false;
    const std::uint8_t* tag = frame + tagOffset(header.mode);
    const std::uint8_t* extension = tag + extensionOffset(tag);
    if (std::memcmp(extension, kEncoderPrefix, sizeof kEncoderPrefix) != 0) return false;
    gapless->encoderDelay = (std::uint32_t{extension[kDelayAt]} << 4) | (extension[kDelayAt + 1] >> 4);
    gapless->padding = (std::uint32_t{extension[kDelayAt + 1] & 0xFU} << 8) | extension[kDelayAt + 2];
    return true;
}

bool fillInfoFrame(std::uint8_t* frame, const InfoContents& contents) {
    FrameHeader header;
    if (!readHeader(frame, &header)) return false;
    std::uint8_t* tag = frame + tagOffset(header.mode);
    const bool bytesFit = contents.streamBytes <= 0xFFFFFFFFU;
    // Everything from the flags to the mark is written anew.
    std::memset(tag + kFlagsAt, 0, kMarkAt - kFlagsAt);
    putBigEndian32(tag + kFlagsAt, kFramesField | (bytesFit ? kBytesField : 0) | kTocField | kQualityField);
    std::uint8_t* at = tag + kFramesAt;
    putBigEndian32(at, contents.audioFrames);
    at += 4;
    if (bytesFit) {
        putBigEndian32(at, static_cast<std::uint32_t>(contents.streamBytes));
        at += 4;
    }
    std::memcpy(at, contents.toc.data(), kTocEntries);
    at += kTocEntries;
    putBigEndian32(at, 0);  // quality
    at += 4;
    if (contents.hasGapless) fillExtension(frame, at, header, contents);
    return true;
}

}  // namespace vorx
