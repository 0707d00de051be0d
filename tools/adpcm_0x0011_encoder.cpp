/*
 * Packs interleaved 16-bit samples into ADPCM blocks held in memory. For each block the encoder
 * writes one header per channel, then passes the remaining samples through encodeNibble. That
 * picks the code and runs the decoder's own update on the channel, so the next difference is taken
 * from the value a decoder will have, not from the true sample.
 */
#include "adpcm_0x0011_encoder.h"

#include "adpcm_0x0011_nibble.h"

namespace tone_wav {
namespace {

// The nibble nearest the sample; the channel moves on exactly as a
// decoder's does.
unsigned encodeNibble(int sample, Adpcm0x0011Channel* channel) {
    const int step = adpcm0x0011StepSize(channel->index);
    int difference = sample - channel->predictor;
    unsigned nibble = 0;
    if (difference < 0) {
        nibble = 8;
        difference = -difference;
    }
    // Bits 4, 2 and 1 are worth the step, its half and its quarter, taken greedily. With step 16
    // and difference 21, 16 fits (5 left), 8 does not, 4 does: nibble 5. A larger difference stops
    // at 7.
    for (unsigned bit = 4, part = static_cast<unsigned>(step); bit != 0; bit >>= 1, part >>= 1) {
        if (difference >= static_cast<int>(part)) {
            nibble |= bit;
            difference -= static_cast<int>(part);
        }
    }
    decodeAdpcm0x0011Nibble(*channel, nibble);
    return nibble;
}

void put16(std::vector<std::uint8_t>* bytes, int value) {
    bytes->push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes->push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

// The extra one is the header's sample: 2048 bytes in stereo give 2040 + 1 = 2041. blockAlign must
// be a multiple of 4 * channels, or the groups of 8 will not fill the block exactly.
unsigned adpcm0x0011SamplesPerBlock(unsigned channels, unsigned blockAlign) {
    return (blockAlign - 4 * channels) * 2 / channels + 1;
}

std::vector<std::uint8_t> encodeAdpcm0x0011(const std::vector<std::int16_t>& samples, unsigned channels,
                                            unsigned blockAlign) {
    const std::size_t perBlock = adpcm0x0011SamplesPerBlock(channels, blockAlign);
    const std::size_t frames = samples.size() / channels;
    // note: a channel's step index runs on from block to block, as an
    // encoder's does; each block's header restarts the prediction.
    std::vector<Adpcm0x0011Channel> states(channels);
    std::vector<std::uint8_t> bytes;
    auto sampleAt = [&](std::size_t frame, unsigned channel) -> int {
        return frame < frames ? samples[frame * channels + channel] : 0;
    };
    for (std::size_t first = 0; first < frames; first += perBlock) {
        for (unsigned channel = 0; channel < channels; ++channel) {
            states[channel].predictor = sampleAt(first, channel);
            put16(&bytes, states[channel].predictor);
            bytes.push_back(static_cast<std::uint8_t>(states[channel].index));
            bytes.push_back(0);
        }
        for (std::size_t group = first + 1; group < first + perBlock; group += 8) {
            for (unsigned channel = 0; channel < channels; ++channel) {
                for (std::size_t pair = 0; pair < 8; pair += 2) {
                    const unsigned low = encodeNibble(sampleAt(group + pair, channel), &states[channel]);
                    const unsigned high = encodeNibble(sampleAt(group + pair + 1, channel), &states[channel]);
                    bytes.push_back(static_cast<std::uint8_t>(low | (high << 4)));
                }
            }
        }
    }
    return bytes;
}

}  // namespace tone_wav
