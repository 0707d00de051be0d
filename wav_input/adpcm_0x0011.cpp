// The 4-bit ADPCM of format tag 0x0011, as its published description lays
// it out: each block starts, per channel, with the first sample (16-bit),
// an index into the step table and a reserved byte; then come groups of 4
// bytes per channel in turn, each holding 8 samples, low nibble first.

#include <algorithm>
#include <cstdint>

#include "adpcm_0x0011_nibble.h"
#include "block_decoders.h"
#include "little_endian.h"

namespace {

constexpr int kStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kIndexChanges[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

constexpr std::size_t kGroupBytes = 4;
constexpr std::size_t kSamplesPerGroup = 8;

std::size_t headerBytes(const InputFormat& format) { return kGroupBytes * format.channels; }

}  // namespace

int adpcm0x0011StepSize(int index) { return kStepSizes[index]; }

int decodeAdpcm0x0011Nibble(Adpcm0x0011Channel& channel, unsigned nibble) {
    const int step = kStepSizes[channel.index];
    int difference = step >> 3;
    if ((nibble & 4) != 0) difference += step;
    if ((nibble & 2) != 0) difference += step >> 1;
    if ((nibble & 1) != 0) difference += step >> 2;
    channel.predictor += (nibble & 8) != 0 ? -difference : difference;
    channel.predictor = std::clamp(channel.predictor, -32768, 32767);
    channel.index = std::clamp(channel.index + kIndexChanges[nibble & 7], 0, kAdpcm0x0011LastIndex);
    return channel.predictor;
}

// Within the last group, a frame is whole once its last channel's byte is there.
std::size_t adpcm0x0011FramesHeld(const InputFormat& format, std::size_t byteCount) {
    const std::size_t header = headerBytes(format);
    if (byteCount < header) return 0;
    const std::size_t rest = byteCount - header;
    const std::size_t groupsBytes = kGroupBytes * format.channels;
    const std::size_t lastChannelStart = kGroupBytes * (format.channels - 1u);
    const std::size_t partial = rest % groupsBytes;
    const std::size_t partialFrames = partial > lastChannelStart ? 2 * (partial - lastChannelStart) : 0;
    const std::size_t frames = 1 + kSamplesPerGroup * (rest / groupsBytes) + partialFrames;
    return std::min<std::size_t>(frames, format.framesPerBlock);
}

void decodeAdpcm0x0011Block(const InputFormat& format, const std::uint8_t* block, std::size_t frames,
                            float* samples) {
    if (frames == 0) return;  // a header cut short is all there is
    const std::size_t channels = format.channels;
    Adpcm0x0011Channel states[8];
    for (std::size_t c = 0; c < channels; ++c) {
        const std::uint8_t* header = block + kGroupBytes * c;
        states[c].predictor = littleEndianSigned16(header);
        // An index past the table is a damaged header; its last step is the nearest.
        states[c].index = std::min<int>(header[2], kAdpcm0x0011LastIndex);
        samples[c] = static_cast<float>(states[c].predictor);
    }
    const std::uint8_t* groups = block + headerBytes(format);
    for (std::size_t frame = 1; frame < frames; ++frame) {
        const std::size_t k = frame - 1;
        const std::uint8_t* group = groups + (k / kSamplesPerGroup) * kGroupBytes * channels;
        const std::size_t position = k % kSamplesPerGroup;
        for (std::size_t c = 0; c < channels; ++c) {
            const std::uint8_t byte = group[kGroupBytes * c + position / 2];
            const unsigned nibble = position % 2 == 0 ? byte & 0x0Fu : byte >> 4;
            samples[frame * channels + c] = static_cast<float>(decodeAdpcm0x0011Nibble(states[c], nibble));
        }
    }
}
