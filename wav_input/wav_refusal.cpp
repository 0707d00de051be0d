/*
 * Words the refusal of a header: the verdict picks the sentence, and the fmt chunk's fields supply
 * what was found and what was needed. "Unsupported" is for a format outside what the program
 * converts, "Damaged" for a header that is incomplete or contradicts itself. The helpers choose by
 * encodingOf, and look at formatTag only to tell an extensible chunk from a plain one.
 */
#include <string>

#include "format_check.h"
#include "wav_header.h"

namespace {

const char kConverted[] = "PCM, float, mu-law, A-law and the ADPCM of format tags 0x0002 and 0x0011";

// What the program takes in place of a format it does not convert.
std::string takenInstead(const WavFormat& format) {
    switch (encodingOf(format)) {
        case kFormatPcm:
            // Only an extensible chunk has a valid-bits field of its own, so only there does the
            // advice mention it.
            return format.formatTag == kFormatExtensible ? "PCM of 8, 16, 24 or 32 bits with at most as many valid"
                                                         : "PCM of 1 to 32 bits";
        case kFormatFloat:
            return "float of 32 or 64 bits";
        case kFormatMuLaw:
        case kFormatALaw:
            return "mu-law and A-law of 8 bits";
        case kFormatAdpcm0x0011:
        case kFormatAdpcm0x0002:
            return format.formatTag == kFormatExtensible ? "ADPCM in a plain fmt chunk only"
                                                         : "ADPCM of 4 bits";
        default:
            return kConverted;
    }
}

std::string blockAlignNeeded(const WavFormat& format) {
    const std::uint16_t encoding = encodingOf(format);
    const std::uint32_t header = adpcmHeaderBytes(encoding, format.channels);
    if (encoding == kFormatAdpcm0x0011) {
        // One number serves twice: a group after the header is as long as the header itself.
        return std::to_string(header) + " header bytes and groups of " + std::to_string(header);
    }
    if (encoding == kFormatAdpcm0x0002) return "at least " + std::to_string(header);
    const unsigned bits = format.bitsPerSample;
    // PCM rounds up to whole bytes: 12 bits take (12 + 7) / 8 = 2, so stereo needs a block align
    // of 4.
    const unsigned bytesPerSample = encoding == kFormatFloat ? bits / 8 : (bits + 7) / 8;
    return std::to_string(format.channels * bytesPerSample);
}

std::string adpcmDisagreement(const WavFormat& format) {
    // Comes first, because the block sizes below may well agree when the table is empty, and would
    // then explain nothing.
    if (encodingOf(format) == kFormatAdpcm0x0002 && format.coefficientCount == 0) return "no predictor coefficients";
    const std::uint32_t capacity = adpcmBlockCapacity(encodingOf(format), format.channels, format.blockAlign);
    return std::to_string(format.samplesPerBlock) + " samples per block; a block of " +
           std::to_string(format.blockAlign) + " bytes holds " + std::to_string(capacity);
}

}  // namespace

std::string wavRefusalMessage(const WavLayout& layout, const std::string& inputName) {
    const WavFormat& format = layout.format;
    // Both openings are built before the switch, so describeFoundFormat runs for every verdict,
    // even notWav, where the format still has its zero defaults.
    const std::string unsupported = "Unsupported WAV file " + inputName + ": " + describeFoundFormat(format) + "; takes ";
    const std::string damaged = "Damaged WAV file " + inputName + ": ";
    switch (layout.verdict) {
        case WavVerdict::accepted:
            return "";
        case WavVerdict::notWav:
            return "Not a WAV file " + inputName + ": no RIFF/WAVE header";
        case WavVerdict::cutShort:
            return damaged + "the header is cut short";
        case WavVerdict::formatTooShort:
            return damaged + "a fmt chunk of " + std::to_string(format.chunkSize) + " bytes, needs " +
                   std::to_string(neededFormatBytes(format));
        // Also the verdict when the input ends with neither a fmt nor a data chunk.
        case WavVerdict::noFormat:
            return damaged + "no fmt chunk before the data";
        case WavVerdict::noData:
            return damaged + "no data chunk";
        case WavVerdict::unsupportedFormat:
            // Completes the "; takes " that the opening ends with, as do the two cases below.
            return unsupported + takenInstead(format);
        case WavVerdict::unsupportedChannels:
            return unsupported + "1 to " + std::to_string(kMaxChannels) + " channels";
        case WavVerdict::unsupportedRate:
            return unsupported + std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate) + " Hz";
        case WavVerdict::blockAlignMismatch:
            return damaged + describeFoundFormat(format) + ", block align " + std::to_string(format.blockAlign) +
                   "; needs " + blockAlignNeeded(format);
        case WavVerdict::adpcmMismatch:
            return damaged + describeFoundFormat(format) + ", " + adpcmDisagreement(format);
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new verdict lacks its message.
    return "";
}
