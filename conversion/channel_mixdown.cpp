/*
 * Mixes inputs of more than two channels down to stereo, and copies mono and stereo unchanged.
 * channelMixFor is called first and settles a left and a right weight for each input channel from
 * the speaker mask; mixChannels then applies that finished mix to any number of interleaved
 * frames, keeping no state between calls.
 */
#include "channel_mixdown.h"

#include <algorithm>
#include <cstring>

namespace {

// One over the square root of two, which halves a signal's power.
constexpr float kMinus3dB = 0.70710678f;

struct SpeakerWeights {
    std::uint32_t speaker;
    float left;
    float right;
};

// Speakers past this table (the top ones, the reserved bits) are heard at
// -3 dB on both sides, as a centre is.
constexpr SpeakerWeights kSpeakerWeights[] = {
    {kFrontLeft, 1.0f, 0.0f},
    {kFrontRight, 0.0f, 1.0f},
    {kFrontCentre, kMinus3dB, kMinus3dB},
    {kLowFrequency, 0.0f, 0.0f},
    {kBackLeft, kMinus3dB, 0.0f},
    {kBackRight, 0.0f, kMinus3dB},
    {kFrontLeftOfCentre, 1.0f, 0.0f},
    {kFrontRightOfCentre, 0.0f, 1.0f},
    {kBackCentre, 0.5f, 0.5f},
    {kSideLeft, kMinus3dB, 0.0f},
    {kSideRight, 0.0f, kMinus3dB},
};

SpeakerWeights weightsOf(std::uint32_t speaker) {
    for (const SpeakerWeights& weights : kSpeakerWeights) {
        if (weights.speaker == speaker) return weights;
    }
    return {speaker, kMinus3dB, kMinus3dB};
}

unsigned speakerCount(std::uint32_t mask) {
    unsigned count = 0;
    // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts 3.
    for (; mask != 0; mask &= mask - 1) ++count;
    return count;
}

}  // namespace

// Each mask has as many bits set as there are channels, which channelMixFor relies on when it
// takes one speaker per channel. Other counts give 0.
std::uint32_t defaultChannelMask(unsigned channels) {
    const std::uint32_t front = kFrontLeft | kFrontRight;
    switch (channels) {
        case 1: return kFrontCentre;
        case 2: return front;
        case 3: return front | kFrontCentre;
        case 4: return front | kBackLeft | kBackRight;
        case 5: return front | kFrontCentre | kBackLeft | kBackRight;
        case 6: return front | kFrontCentre | kLowFrequency | kBackLeft | kBackRight;
        case 7: return front | kFrontCentre | kLowFrequency | kBackCentre | kSideLeft | kSideRight;
        case 8: return front | kFrontCentre | kLowFrequency | kBackLeft | kBackRight | kSideLeft | kSideRight;
        default: return 0;
    }
}

ChannelMix channelMixFor(unsigned channels, std::uint32_t channelMask) {
    ChannelMix mix;
    mix.inputChannels = std::min(channels, kMaxInputChannels);
    if (mix.inputChannels <= 2) {
        mix.outputChannels = mix.inputChannels;
        mix.passThrough = true;
        return mix;
    }
    mix.outputChannels = 2;
    // A mask naming fewer speakers than there are channels is replaced whole by the default. One
    // naming more is kept, and its highest surplus bits are never reached, as the loop takes one
    // bit per channel from the lowest up.
    std::uint32_t mask = speakerCount(channelMask) >= mix.inputChannels ? channelMask
                                                                        : defaultChannelMask(mix.inputChannels);
    float leftSum = 0.0f;
    float rightSum = 0.0f;
    for (unsigned channel = 0; channel < mix.inputChannels; ++channel) {
        // ANDing with the two's complement isolates the lowest bit: 1100 gives 0100, and the next
        // line leaves 1000 for the following channel.
        const std::uint32_t speaker = mask & (~mask + 1);  // the lowest speaker left
        mask &= mask - 1;
        const SpeakerWeights weights = weightsOf(speaker);
        mix.left[channel] = weights.left;
        mix.right[channel] = weights.right;
        leftSum += weights.left;
        rightSum += weights.right;
    }
    // Both sides are divided by the larger sum, which keeps their balance and holds each side's
    // weights to a total of about 1, so full-scale input does not overload. With the default six
    // channels each side sums to 1 + 0.707 + 0.707 = 2.414, so front left falls to 0.414 and the
    // centre to 0.293.
    const float loudest = std::max(leftSum, rightSum);
    if (loudest > 0.0f) {
        for (unsigned channel = 0; channel < mix.inputChannels; ++channel) {
            mix.left[channel] /= loudest;
            mix.right[channel] /= loudest;
        }
    }
    return mix;
}

// output needs room for frames times outputChannels values and must not overlap input, since the
// pass-through path uses memcpy.
void mixChannels(const ChannelMix& mix, const float* input, std::size_t frames, float* output) {
    if (mix.passThrough) {
        std::memcpy(output, input, frames * mix.inputChannels * sizeof *input);
        return;
    }
    const unsigned channels = mix.inputChannels;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const float* in = input + frame * channels;
        float left = 0.0f;
        float right = 0.0f;
        for (unsigned channel = 0; channel < channels; ++channel) {
            left += mix.left[channel] * in[channel];
            right += mix.right[channel] * in[channel];
        }
        output[2 * frame] = left;
        output[2 * frame + 1] = right;
    }
}
