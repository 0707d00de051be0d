#ifndef VORX_CHANNEL_MIXDOWN_H
#define VORX_CHANNEL_MIXDOWN_H

#include <cstddef>
#include <cstdint>

// How the input's channels become the one or two that are resampled: mono
// stays one channel (it goes to both sides at the very end), stereo is taken
// as it is, and 3 to 8 channels are mixed down to left and right.

constexpr unsigned kMaxInputChannels = 8;

// The speakers of a channel mask, in the order their channels lie in a frame.
constexpr std::uint32_t kFrontLeft = 0x1;
constexpr std::uint32_t kFrontRight = 0x2;
constexpr std::uint32_t kFrontCentre = 0x4;
constexpr std::uint32_t kLowFrequency = 0x8;
constexpr std::uint32_t kBackLeft = 0x10;
constexpr std::uint32_t kBackRight = 0x20;
constexpr std::uint32_t kFrontLeftOfCentre = 0x40;
constexpr std::uint32_t kFrontRightOfCentre = 0x80;
constexpr std::uint32_t kBackCentre = 0x100;
constexpr std::uint32_t kSideLeft = 0x200;
constexpr std::uint32_t kSideRight = 0x400;

struct ChannelMix {
    unsigned inputChannels = 0;
    unsigned outputChannels = 0;  // 1 or 2
    // Per input channel its weight on the left and on the right side; the
    // weights of a side add up to at most 1, so no input can clip.
    float left[kMaxInputChannels] = {};
    float right[kMaxInputChannels] = {};
    bool passThrough = false;  // mono or stereo: copied as they are
};

// The speakers a file with no usable mask is taken to have, by channel
// count (3: front left, right, centre; 4: front and back pairs; 5: those and
// the centre; 6: 5.1; 7: 5.1 with a back centre in place of the back pair
// and side pairs added; 8: 7.1).
std::uint32_t defaultChannelMask(unsigned channels);

// The mix for a channel count of 1 to 8 and the file's mask (0 for none).
// The mask's lowest bits name the channels in order; a mask that names
// fewer speakers than there are channels is not used and the default
// layout is taken instead. LFE is dropped, centre and surround speakers go
// in at -3 dB, and both sides are then scaled by one factor so that the
// louder side's weights add up to 1.
ChannelMix channelMixFor(unsigned channels, std::uint32_t channelMask);

// Mixes frames of mix.inputChannels interleaved samples into frames of
// mix.outputChannels.
void mixChannels(const ChannelMix& mix, const float* input, std::size_t frames, float* output);

#endif
