#include "wav_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "format_check.h"
#include "little_endian.h"
#include "sample_decoder.h"

namespace {

// The most of a fmt chunk that anything here reads: the ADPCM of format tag
// 0x0002 with its whole table.
constexpr std::uint32_t kLongestFormatBytes = kAdpcmTableOffset + 4 * kMaxAdpcmCoefficients;
// ds64: the RIFF size, the data size and the sample count, 64 bits each,
// then a table that nothing here needs.
constexpr std::uint32_t kDs64Bytes = 24;

// A size field that a streaming writer leaves, or that RF64 puts in place
// of a size that needs 64 bits.
constexpr std::uint32_t kSizeUnset = 0xFFFFFFFF;
// The most sample bytes a plain RIFF file can describe.
constexpr std::uint64_t kRiffLimit = std::uint64_t{1} << 32;

// An extensible format's sub-format GUID is a format tag in its first two
// bytes, then always these fourteen (…-0000-0010-8000-00AA00389B71 as it
// lies on disk, the first three fields little-endian).
constexpr std::uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool isId(const std::uint8_t* bytes, const char* id) { return std::memcmp(bytes, id, 4) == 0; }

// The state of one walk: where it is and what it has found so far.
struct Walk {
    const WavByteSource& source;
    std::uint64_t inputLength;
    std::uint64_t position = 0;
    bool rf64 = false;
    bool haveDs64 = false;
    std::uint64_t ds64DataSize = 0;
    bool haveFormat = false;
    bool haveFact = false;
    WavVerdict formatRefusal = WavVerdict::accepted;
    WavLayout layout;
};

bool readExactly(Walk& walk, std::uint8_t* bytes, std::size_t count) {
    const std::size_t got = walk.source.read(bytes, count);
    walk.position += got;
    return got == count;
}

bool skipOver(Walk& walk, std::uint64_t count) {
    if (count == 0) return true;
    if (walk.inputLength != kNoLength && count > walk.inputLength - std::min(walk.position, walk.inputLength)) {
        return false;
    }
    if (!walk.source.skip(count)) return false;
    walk.position += count;
    return true;
}

// A chunk's body is followed by a pad byte when its size is odd.
std::uint64_t paddedSize(std::uint32_t size) { return std::uint64_t{size} + (size & 1u); }

WavLayout verdict(Walk& walk, WavVerdict verdict) {
    // A format already refused is the clearer reason, whatever follows it.
    walk.layout.verdict = walk.formatRefusal != WavVerdict::accepted ? walk.formatRefusal : verdict;
    return walk.layout;
}

void readAdpcmExtension(const std::uint8_t* bytes, std::uint32_t chunkSize, WavFormat* format) {
    if (chunkSize >= 20) format->samplesPerBlock = littleEndian16(bytes + 18);
    if (format->formatTag != kFormatAdpcm0x0002 || chunkSize < kAdpcmTableOffset) return;
    format->coefficientCount = littleEndian16(bytes + 20);
    const std::uint32_t held = std::min<std::uint32_t>((chunkSize - kAdpcmTableOffset) / 4, kMaxAdpcmCoefficients);
    format->coefficientsHeld = static_cast<std::uint16_t>(std::min<std::uint32_t>(held, format->coefficientCount));
    for (unsigned i = 0; i < format->coefficientsHeld; ++i) {
        const std::uint8_t* pair = bytes + kAdpcmTableOffset + 4 * i;
        format->coefficients[i][0] = static_cast<std::int16_t>(littleEndian16(pair));
        format->coefficients[i][1] = static_cast<std::int16_t>(littleEndian16(pair + 2));
    }
}

WavFormat parseFormat(const std::uint8_t* bytes, std::uint32_t chunkSize) {
    WavFormat format;
    format.chunkSize = chunkSize;
    format.formatTag = littleEndian16(bytes);
    format.channels = littleEndian16(bytes + 2);
    format.sampleRate = littleEndian32(bytes + 4);
    format.blockAlign = littleEndian16(bytes + 12);
    format.bitsPerSample = littleEndian16(bytes + 14);
    if (format.formatTag == kFormatExtensible && chunkSize >= kExtensibleFormatBytes) {
        format.validBits = littleEndian16(bytes + 18);
        format.channelMask = littleEndian32(bytes + 20);
        const std::uint8_t* guid = bytes + 24;
        if (std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) == 0) {
            format.subFormatTag = littleEndian16(guid);
        }
    }
    if (format.formatTag == kFormatAdpcm0x0011 || format.formatTag == kFormatAdpcm0x0002) {
        readAdpcmExtension(bytes, chunkSize, &format);
    }
    return format;
}

// Only the first fmt chunk counts; its bytes past what its format needs
// (and the byte rate) are not looked at. A format that is read whole but
// refused is still walked past, so that a refusal can tell where the data
// would have been.
bool readFormat(Walk& walk, std::uint32_t size) {
    std::uint8_t bytes[kLongestFormatBytes] = {};
    const std::uint32_t kept = std::min(size, kLongestFormatBytes);
    if (!readExactly(walk, bytes, kept) || !skipOver(walk, paddedSize(size) - kept)) return false;
    walk.layout.format = parseFormat(bytes, size);
    walk.haveFormat = true;
    if (size < neededFormatBytes(walk.layout.format)) {
        walk.formatRefusal = WavVerdict::formatTooShort;
    } else {
        walk.formatRefusal = checkFormat(walk.layout.format, &walk.layout.input);
    }
    return true;
}

// The first fact chunk before the data gives the length in frames.
bool readFact(Walk& walk, std::uint32_t size) {
    std::uint8_t bytes[4] = {};
    const std::uint32_t kept = std::min<std::uint32_t>(size, sizeof bytes);
    if (!readExactly(walk, bytes, kept) || !skipOver(walk, paddedSize(size) - kept)) return false;
    if (kept == sizeof bytes) {
        walk.haveFact = true;
        walk.layout.haveFactCount = true;
        walk.layout.factCount = littleEndian32(bytes);
    }
    return true;
}

// RF64 and BW64 put their real sizes into a ds64 chunk right after the
// RIFF header; a ds64 chunk anywhere else, or in a plain RIFF file, is
// skipped like any unknown chunk.
bool readDs64(Walk& walk, std::uint32_t size) {
    std::uint8_t bytes[kDs64Bytes] = {};
    const std::uint32_t kept = std::min(size, kDs64Bytes);
    if (!readExactly(walk, bytes, kept) || !skipOver(walk, paddedSize(size) - kept)) return false;
    if (kept == kDs64Bytes) {
        walk.haveDs64 = true;
        walk.ds64DataSize = littleEndian64(bytes + 8);
    }
    return true;
}

// The sample bytes behind the data chunk's header. The declared size holds,
// except where it cannot be right: left unset by a streaming writer (0 or
// all ones), running past the end of the file (a recording cut short), or
// a plain RIFF file with 4 GiB or more behind the data's start, whose size
// field has wrapped or been clamped. Those read to the end, as a canonical
// file always has.
std::uint64_t dataLength(const Walk& walk, std::uint32_t size) {
    std::uint64_t declared = size;
    bool toEnd = size == 0 || size == kSizeUnset;
    if (walk.rf64 && walk.haveDs64 && size == kSizeUnset) {
        declared = walk.ds64DataSize;
        toEnd = declared == 0;
    }
    if (walk.inputLength == kNoLength) return toEnd ? kNoLength : declared;
    const std::uint64_t available = walk.inputLength - std::min(walk.position, walk.inputLength);
    if (toEnd || declared > available || (!walk.rf64 && available >= kRiffLimit)) return available;
    return declared;
}

// PCM has no use for a fact chunk, and writers leave it stale there; for
// the other kinds it is the length, within what the data holds. A count of
// 0 is a streaming writer's placeholder.
void setLength(WavLayout& layout) {
    InputFormat& input = layout.input;
    input.totalFrames = layout.dataLength == kNoLength ? kUnknownFrames : framesInBytes(input, layout.dataLength);
    const bool pcm = input.kind == SampleKind::pcmUnsigned8 || input.kind == SampleKind::pcm16 ||
                     input.kind == SampleKind::pcm24 || input.kind == SampleKind::pcm32;
    if (pcm || !layout.haveFactCount || layout.factCount == 0) return;
    input.totalFrames = std::min<std::uint64_t>(input.totalFrames, layout.factCount);
}

}  // namespace

WavLayout readWavHeader(const WavByteSource& source, std::uint64_t inputLength) {
    Walk walk{source, inputLength, 0, false, false, 0, false, false, WavVerdict::accepted, WavLayout{}};
    std::uint8_t riff[12];
    if (!readExactly(walk, riff, sizeof riff)) return verdict(walk, WavVerdict::notWav);
    walk.rf64 = isId(riff, "RF64") || isId(riff, "BW64");
    if (!(isId(riff, "RIFF") || walk.rf64) || !isId(riff + 8, "WAVE")) return verdict(walk, WavVerdict::notWav);

    for (;;) {
        std::uint8_t chunk[8];
        const std::size_t got = source.read(chunk, sizeof chunk);
        walk.position += got;
        if (got == 0) return verdict(walk, walk.haveFormat ? WavVerdict::noData : WavVerdict::noFormat);
        if (got < sizeof chunk) return verdict(walk, WavVerdict::cutShort);
        const std::uint32_t size = littleEndian32(chunk + 4);

        if (isId(chunk, "data")) {
            // A fmt chunk after the data comes too late to say what the data is.
            if (!walk.haveFormat) return verdict(walk, WavVerdict::noFormat);
            walk.layout.dataOffset = walk.position;
            walk.layout.dataLength = dataLength(walk, size);
            if (walk.formatRefusal == WavVerdict::accepted) setLength(walk.layout);
            return verdict(walk, WavVerdict::accepted);
        }
        if (isId(chunk, "fmt ") && !walk.haveFormat) {
            if (!readFormat(walk, size)) return verdict(walk, WavVerdict::cutShort);
        } else if (isId(chunk, "fact") && !walk.haveFact) {
            if (!readFact(walk, size)) return verdict(walk, WavVerdict::cutShort);
        } else if (isId(chunk, "ds64") && walk.rf64 && walk.position == 20) {
            if (!readDs64(walk, size)) return verdict(walk, WavVerdict::cutShort);
        } else if (!skipOver(walk, paddedSize(size))) {
            return verdict(walk, WavVerdict::cutShort);
        }
    }
}

