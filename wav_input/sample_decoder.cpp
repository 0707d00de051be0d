/*
 * Routes the data chunk's bytes to the decoder for their kind. Both public counts treat a last
 * partial block alike, through framesHeldByPartialBlock, so a buffer sized by framesInBytes fits
 * what decodeBlocks writes. PCM, float and G.711 go through in one call, ADPCM block by block.
 */
#include "sample_decoder.h"

#include "block_decoders.h"
#include "format_check.h"

namespace {

bool isAdpcm(SampleKind kind) { return kind == SampleKind::adpcm0x0011 || kind == SampleKind::adpcm0x0002; }

std::uint64_t framesHeldByPartialBlock(const InputFormat& format, std::size_t byteCount) {
    if (format.kind == SampleKind::adpcm0x0011) return adpcm0x0011FramesHeld(format, byteCount);
    if (format.kind == SampleKind::adpcm0x0002) return adpcm0x0002FramesHeld(format, byteCount);
    return 0;  // a partial frame holds no sample of every channel
}

void decodeFrames(const InputFormat& format, const std::uint8_t* bytes, std::size_t frames, float* samples) {
    switch (format.kind) {
        case SampleKind::float32:
        case SampleKind::float64:
            decodeFloatFrames(format, bytes, frames, samples);
            break;
        case SampleKind::muLaw:
        case SampleKind::aLaw:
            decodeG711Frames(format, bytes, frames, samples);
            break;
        // The PCM kinds. ADPCM would land here too, so decodeBlocks branches it off first.
        default:
            decodePcmFrames(format, bytes, frames, samples);
            break;
    }
}

void decodeBlock(const InputFormat& format, const std::uint8_t* block, std::size_t frames, float* samples) {
    if (format.kind == SampleKind::adpcm0x0011) {
        decodeAdpcm0x0011Block(format, block, frames, samples);
    } else {
        // Takes whatever is not 0x0011, so the caller must have checked isAdpcm.
        decodeAdpcm0x0002Block(format, block, frames, samples);
    }
}

}  // namespace

std::uint64_t framesInBytes(const InputFormat& format, std::uint64_t byteCount) {
    if (format.blockBytes == 0) return 0;
    // Divides first, so that only whole blocks count: 10 bytes of 16-bit stereo are 10 / 4 * 1 = 2
    // frames, and the 2 bytes left add none.
    const std::uint64_t whole = byteCount / format.blockBytes * format.framesPerBlock;
    const auto rest = static_cast<std::size_t>(byteCount % format.blockBytes);
    return whole + framesHeldByPartialBlock(format, rest);
}

std::size_t decodeBlocks(const InputFormat& format, const std::uint8_t* bytes, std::size_t byteCount,
                         float* samples) {
    if (format.blockBytes == 0) return 0;
    if (!isAdpcm(format.kind)) {
        const std::size_t frames = byteCount / format.blockBytes;
        decodeFrames(format, bytes, frames, samples);
        return frames;
    }
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < byteCount; offset += format.blockBytes) {
        // With blocks of 1024 bytes, 2500 bytes give two full blocks and a last piece of 452,
        // whose frames are counted from its own length.
        const std::size_t frames = offset + format.blockBytes <= byteCount
                                       ? format.framesPerBlock
                                       : static_cast<std::size_t>(framesHeldByPartialBlock(format, byteCount - offset));
        // written counts frames, and the samples are interleaved, hence the factor.
        decodeBlock(format, bytes + offset, frames, samples + written * format.channels);
        written += frames;
    }
    return written;
}

bool isCanonicalInput(const WavLayout& layout) {
    const InputFormat& input = layout.input;
    // 44 is 12 bytes of RIFF header, 8 + 16 of fmt and 8 of data header. Fewer valid bits than 16
    // need the rest cleared, so such a file is converted.
    return layout.verdict == WavVerdict::accepted && layout.dataOffset == 44 &&
           layout.format.formatTag == kFormatPcm && input.kind == SampleKind::pcm16 && input.validBits == 16 &&
           input.sampleRate == 44100 && input.channels == 2;
}
