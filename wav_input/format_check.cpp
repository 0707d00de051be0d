/*
 * Decides whether a WAV format chunk describes samples that the program converts, and fills an
 * InputFormat from it. checkFormat settles the kind of sample first, then the channel and rate
 * limits; ADPCM then goes on to checkAdpcm, while other kinds must have a block of exactly one
 * frame. The first check that fails gives the verdict. The size helpers work out header, block and
 * chunk sizes, and two further functions put a format into words, one from the filled InputFormat
 * and one from the chunk as it was found.
 */
#include "format_check.h"

#include <cstdio>

namespace {

bool isAdpcm(std::uint16_t encoding) { return encoding == kFormatAdpcm0x0011 || encoding == kFormatAdpcm0x0002; }

// PCM's container is whole bytes; a plain format may give fewer bits than
// its container holds (5 in 8, 12 in 16), an extensible one says so in
// validBits.
bool pcmKindOf(const WavFormat& format, SampleKind* kind, std::uint16_t* validBits) {
    const bool extensible = format.formatTag == kFormatExtensible;
    const unsigned bits = format.bitsPerSample;
    // The range keeps the table index below within 0 to 3: 5 bits give (5 + 7) / 8 - 1 = 0, and 17
    // give 24 / 8 - 1 = 2, the 24-bit container.
    if (bits < 1 || bits > 32 || (extensible && bits % 8 != 0)) return false;
    // An extensible format that leaves validBits at 0 is taken to use its whole container.
    const unsigned valid = extensible && format.validBits != 0 ? format.validBits : bits;
    if (valid > bits) return false;
    static const SampleKind kByContainer[] = {SampleKind::pcmUnsigned8, SampleKind::pcm16, SampleKind::pcm24,
                                              SampleKind::pcm32};
    *kind = kByContainer[(bits + 7) / 8 - 1];
    *validBits = static_cast<std::uint16_t>(valid);
    return true;
}

// The kind of the samples, when the program converts it at this size.
bool kindOf(const WavFormat& format, SampleKind* kind, std::uint16_t* validBits) {
    const std::uint16_t encoding = encodingOf(format);
    const unsigned bits = format.bitsPerSample;
    *validBits = format.bitsPerSample;
    switch (encoding) {
        case kFormatPcm:
            return pcmKindOf(format, kind, validBits);
        case kFormatFloat:
            *kind = bits == 64 ? SampleKind::float64 : SampleKind::float32;
            // The kind is already set here even for a refused size such as 16 bits, so it means
            // something only when the result is true.
            return bits == 32 || bits == 64;
        case kFormatMuLaw:
        case kFormatALaw:
            *kind = encoding == kFormatMuLaw ? SampleKind::muLaw : SampleKind::aLaw;
            return bits == 8;
        case kFormatAdpcm0x0011:
        case kFormatAdpcm0x0002:
            // Nothing writes ADPCM inside the extensible format, whose own
            // extension would take the place of the ADPCM one.
            *kind = encoding == kFormatAdpcm0x0011 ? SampleKind::adpcm0x0011 : SampleKind::adpcm0x0002;
            return bits == 4 && format.formatTag != kFormatExtensible;
        default:
            return false;
    }
}

// A block must hold its header and, for format tag 0x0011, groups of 4
// bytes per channel. The samples per block that the extension gives may
// fall short of what the block holds (the rest is padding) but never
// exceed it; a format of 0x0011 without the extension holds a full block.
WavVerdict checkAdpcm(const WavFormat& format, InputFormat* input) {
    const std::uint16_t encoding = encodingOf(format);
    const std::uint32_t header = adpcmHeaderBytes(encoding, format.channels);
    if (format.blockAlign < header) return WavVerdict::blockAlignMismatch;
    // For 0x0011 the header and a group both take 4 bytes per channel, so header doubles as the
    // group size. In stereo it is 8: a block of 1024 bytes leaves 1016, which divides evenly,
    // while 1020 leaves 1012 and is refused.
    if (encoding == kFormatAdpcm0x0011 && (format.blockAlign - header) % header != 0) {
        return WavVerdict::blockAlignMismatch;
    }
    const std::uint32_t capacity = adpcmBlockCapacity(encoding, format.channels, format.blockAlign);
    // The samples per block end at byte 20 of the chunk, after the 16 plain bytes and the 2 of the
    // extra size. A shorter chunk does not hold them.
    const bool extended = format.chunkSize >= 20;
    const std::uint32_t perBlock = extended ? format.samplesPerBlock : capacity;
    const std::uint32_t fewest = encoding == kFormatAdpcm0x0002 ? 2 : 1;
    // The lower limit is what the block header alone holds. A mono 0x0011 block of 256 bytes has
    // room for (256 - 4) * 2 + 1 = 505 frames, so 505 passes and 506 does not.
    if (perBlock < fewest || perBlock > capacity) return WavVerdict::adpcmMismatch;
    // The block decoder falls back on the table's last pair for an index past the end, so a format
    // that declares no pairs is refused.
    if (encoding == kFormatAdpcm0x0002 && format.coefficientCount == 0) return WavVerdict::adpcmMismatch;
    input->blockBytes = format.blockAlign;
    input->framesPerBlock = perBlock;
    // This is the number of pairs copied below, not the number the chunk declares, so the
    // decoder's limit on the index matches the entries filled here.
    input->coefficientCount = format.coefficientsHeld;
    for (unsigned i = 0; i < format.coefficientsHeld; ++i) {
        input->coefficients[i][0] = format.coefficients[i][0];
        input->coefficients[i][1] = format.coefficients[i][1];
    }
    return WavVerdict::accepted;
}

std::string describe(std::uint32_t rate, std::uint16_t channels, const std::string& samples) {
    // The widest values of both fields, "4294967295 Hz, 65535 channels", take 29 characters, so
    // rates and counts that failed the checks fit too.
    char text[64];
    std::snprintf(text, sizeof text, "%u Hz, %u channel%s", static_cast<unsigned>(rate),
                  static_cast<unsigned>(channels), channels == 1 ? "" : "s");
    return samples.empty() ? text : text + (", " + samples);
}

std::string hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

std::string bitsText(unsigned bits) { return std::to_string(bits) + "-bit"; }

}  // namespace

std::uint32_t sampleBytesOf(SampleKind kind) {
    switch (kind) {
        case SampleKind::pcmUnsigned8:
        case SampleKind::muLaw:
        case SampleKind::aLaw:
            return 1;
        case SampleKind::pcm16:
            return 2;
        case SampleKind::pcm24:
            return 3;
        case SampleKind::pcm32:
        case SampleKind::float32:
            return 4;
        case SampleKind::float64:
            return 8;
        case SampleKind::adpcm0x0011:
        case SampleKind::adpcm0x0002:
            // ADPCM samples are half a byte and have no size in bytes, hence the 0. checkFormat
            // hands ADPCM to checkAdpcm before it multiplies by this size.
            break;
    }
    return 0;
}

std::uint16_t encodingOf(const WavFormat& format) {
    return format.formatTag == kFormatExtensible ? format.subFormatTag : format.formatTag;
}

std::uint32_t neededFormatBytes(const WavFormat& format) {
    if (format.formatTag == kFormatExtensible) return kExtensibleFormatBytes;
    // This covers 0x0011 as well, whose extension may be absent; checkAdpcm then works out the
    // samples per block itself.
    if (format.formatTag != kFormatAdpcm0x0002) return kPlainFormatBytes;
    // The size is found in two steps, since the count of pairs can be relied on only once the
    // chunk reaches the table. With 7 pairs the second step gives 22 + 4 * 7 = 50.
    if (format.chunkSize < kAdpcmTableOffset) return kAdpcmTableOffset;
    return kAdpcmTableOffset + 4 * std::uint32_t{format.coefficientCount};
}

std::uint32_t adpcmHeaderBytes(std::uint16_t encoding, std::uint16_t channels) {
    return (encoding == kFormatAdpcm0x0002 ? 7u : 4u) * channels;
}

std::uint32_t adpcmBlockCapacity(std::uint16_t encoding, std::uint16_t channels, std::uint32_t blockAlign) {
    const std::uint32_t header = adpcmHeaderBytes(encoding, channels);
    // Guards the division by channels and the unsigned subtraction below, which would wrap for a
    // block shorter than its header.
    if (channels == 0 || blockAlign < header) return 0;
    // Two nibbles a byte; the header holds one sample per channel for
    // 0x0011, two for 0x0002.
    const std::uint32_t nibbleFrames = (blockAlign - header) * 2 / channels;
    return nibbleFrames + (encoding == kFormatAdpcm0x0002 ? 2 : 1);
}

WavVerdict checkFormat(const WavFormat& format, InputFormat* input) {
    SampleKind kind = SampleKind::pcm16;
    std::uint16_t validBits = 0;
    if (!kindOf(format, &kind, &validBits)) return WavVerdict::unsupportedFormat;
    // Has to come before checkAdpcm, where no channels would make the header 0 and the remainder a
    // division by zero. The upper limit matches the 8 channel states that the ADPCM decoders keep.
    if (format.channels == 0 || format.channels > kMaxChannels) return WavVerdict::unsupportedChannels;
    if (format.sampleRate < kLowestRate || format.sampleRate > kHighestRate) return WavVerdict::unsupportedRate;
    // From here on input is written although the block checks may still refuse the format, so its
    // contents count only with an accepted verdict.
    input->kind = kind;
    input->sampleRate = format.sampleRate;
    input->channels = format.channels;
    input->channelMask = format.channelMask;
    input->bitsPerSample = format.bitsPerSample;
    input->validBits = validBits;
    if (isAdpcm(encodingOf(format))) return checkAdpcm(format, input);
    // Plain PCM of 12 bits lies in 2 bytes, 20 in 3.
    const std::uint32_t frameBytes = format.channels * sampleBytesOf(kind);
    // Stereo 24-bit PCM needs 2 * 3 = 6 bytes; a chunk that gives 8 is refused, because the
    // decoders step through the samples without gaps.
    if (format.blockAlign != frameBytes) return WavVerdict::blockAlignMismatch;
    // Replaces the chunk's figure with the container's width. Plain 12-bit PCM ends up with 16
    // here and 12 in validBits, from which decodePcmFrames clears the low 4 bits.
    input->bitsPerSample = static_cast<std::uint16_t>(8 * sampleBytesOf(kind));
    input->blockBytes = frameBytes;
    input->framesPerBlock = 1;
    return WavVerdict::accepted;
}

std::string describeInputFormat(const InputFormat& format) {
    std::string samples;
    switch (format.kind) {
        case SampleKind::pcmUnsigned8:
        case SampleKind::pcm16:
        case SampleKind::pcm24:
        case SampleKind::pcm32:
            // Names the valid bits, not the container: 24 valid bits stored in 32 read as
            // "24-bit".
            samples = bitsText(format.validBits);
            break;
        case SampleKind::float32:
        case SampleKind::float64:
            samples = bitsText(format.bitsPerSample) + " float";
            break;
        case SampleKind::muLaw:
            samples = "8-bit mu-law";
            break;
        case SampleKind::aLaw:
            samples = "8-bit A-law";
            break;
        case SampleKind::adpcm0x0011:
            samples = "4-bit ADPCM of format tag 0x0011";
            break;
        case SampleKind::adpcm0x0002:
            samples = "4-bit ADPCM of format tag 0x0002";
            break;
    }
    return describe(format.sampleRate, format.channels, samples);
}

// Takes formats that checkFormat refuses as well, so it copes with unknown tags and a missing
// sample size. An unknown tag 0x1234 at 8000 Hz in mono without a size gives "8000 Hz, 1 channel,
// format tag 0x1234"; with 16 bits, "16-bit, " comes before the tag.
std::string describeFoundFormat(const WavFormat& format) {
    const bool extensible = format.formatTag == kFormatExtensible;
    const std::uint16_t encoding = encodingOf(format);
    // A compressed payload (an MP3 or GSM one) often gives no sample size.
    std::string samples = format.bitsPerSample != 0 ? bitsText(format.bitsPerSample) : "";
    const std::string comma = samples.empty() ? "" : ", ";
    // "24-bit float", or "float" alone.
    const std::string space = samples.empty() ? "" : " ";
    if (encoding == kFormatFloat) {
        samples += space + "float";
    } else if (encoding == kFormatMuLaw) {
        samples += space + "mu-law";
    } else if (encoding == kFormatALaw) {
        samples += space + "A-law";
    } else if (isAdpcm(encoding)) {
        samples += space + "ADPCM of format tag " + hex4(encoding);
    } else if (extensible && encoding == 0) {
        // Comes ahead of the general tag branch, which would otherwise show this sub-format as
        // 0x0000.
        samples += comma + "extensible format of another kind";
    } else if (encoding != kFormatPcm) {
        samples += comma + "format tag " + hex4(encoding);
    } else if (extensible && format.validBits > format.bitsPerSample) {
        samples += ", " + std::to_string(format.validBits) + " valid bits";
    }
    return describe(format.sampleRate, format.channels, samples);
}
