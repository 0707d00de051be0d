// The conversion's small pieces alone: the mixdown's weights for each
// layout, and the dither's promises (exact where it can be, keyed by the
// sample's place, triangular of the width it claims).

#include <gtest/gtest.h>

#include "case_label.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "block_plan.h"
#include "channel_mixdown.h"
#include "tpdf_dither.h"

namespace {

constexpr float kMinus3dB = 0.70710678f;

struct MixCase {
    const char* label;
    unsigned channels;
    std::uint32_t mask;
    // Per channel its weights on the left and the right before the common
    // scaling, as the usual downmix has them.
    std::vector<std::pair<float, float>> weights;
};

const MixCase kMixCases[] = {
    {"ThreeWithoutMask", 3, 0, {{1, 0}, {0, 1}, {kMinus3dB, kMinus3dB}}},
    {"QuadWithoutMask", 4, 0, {{1, 0}, {0, 1}, {kMinus3dB, 0}, {0, kMinus3dB}}},
    {"FiveWithoutMask", 5, 0, {{1, 0}, {0, 1}, {kMinus3dB, kMinus3dB}, {kMinus3dB, 0}, {0, kMinus3dB}}},
    {"FivePointOneWithoutMask", 6, 0,
     {{1, 0}, {0, 1}, {kMinus3dB, kMinus3dB}, {0, 0}, {kMinus3dB, 0}, {0, kMinus3dB}}},
    {"SixPointOneWithoutMask", 7, 0,
     {{1, 0}, {0, 1}, {kMinus3dB, kMinus3dB}, {0, 0}, {0.5f, 0.5f}, {kMinus3dB, 0}, {0, kMinus3dB}}},
    {"SevenPointOneWithoutMask", 8, 0,
     {{1, 0}, {0, 1}, {kMinus3dB, kMinus3dB}, {0, 0}, {kMinus3dB, 0}, {0, kMinus3dB}, {kMinus3dB, 0}, {0, kMinus3dB}}},
    // 5.1 with side speakers, as many writers name it: FL FR FC LFE SL SR.
    {"FivePointOneSideMask", 6, 0x60F,
     {{1, 0}, {0, 1}, {kMinus3dB, kMinus3dB}, {0, 0}, {kMinus3dB, 0}, {0, kMinus3dB}}},
    // Left, right and LFE only: nothing is scaled down but the LFE dropped.
    {"TwoPointOneMask", 3, 0x00B, {{1, 0}, {0, 1}, {0, 0}}},
    // A mask that names fewer speakers than there are channels is not
    // trusted: the layout of the count is taken.
    {"MaskTooShortForTheChannels", 4, 0x003, {{1, 0}, {0, 1}, {kMinus3dB, 0}, {0, kMinus3dB}}},
    // A top speaker, which the table does not place, goes to both sides.
    {"TopCentre", 3, 0x803, {{1, 0}, {0, 1}, {kMinus3dB, kMinus3dB}}},
};

class MixdownTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixdownTest, WeighsEachSpeakerAndScalesTheLouderSideToOne) {
    const MixCase& param = GetParam();
    const ChannelMix mix = channelMixFor(param.channels, param.mask);
    ASSERT_EQ(mix.outputChannels, 2u);
    float leftSum = 0, rightSum = 0;
    for (const auto& [left, right] : param.weights) {
        leftSum += left;
        rightSum += right;
    }
    const float scale = std::max(leftSum, rightSum);
    for (unsigned channel = 0; channel < param.channels; ++channel) {
        EXPECT_NEAR(mix.left[channel], param.weights[channel].first / scale, 1e-6) << "channel " << channel;
        EXPECT_NEAR(mix.right[channel], param.weights[channel].second / scale, 1e-6) << "channel " << channel;
    }

    // Every channel at full scale, of either sign in every combination:
    // no side leaves the 16-bit range.
    std::vector<float> frames;
    for (unsigned pattern = 0; pattern < (1u << param.channels); ++pattern) {
        for (unsigned channel = 0; channel < param.channels; ++channel) {
            frames.push_back((pattern >> channel & 1) ? 32767.0f : -32768.0f);
        }
    }
    std::vector<float> mixed(frames.size() / param.channels * 2);
    mixChannels(mix, frames.data(), frames.size() / param.channels, mixed.data());
    float loudest = 0;
    for (float value : mixed) {
        EXPECT_GE(value, -32768.0f * (1 + 1e-6f));
        EXPECT_LE(value, 32767.0f * (1 + 1e-6f));
        loudest = std::max(loudest, std::fabs(value));
    }
    // ... and the loudest combination reaches full scale: nothing is lost
    // to a scale smaller than needed.
    EXPECT_NEAR(loudest, 32768.0f, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MixdownTest, ::testing::ValuesIn(kMixCases),
                         CaseLabel());

TEST(Mixdown, MonoAndStereoPassAsTheyAre) {
    EXPECT_TRUE(channelMixFor(1, 0).passThrough);
    EXPECT_EQ(channelMixFor(1, 0).outputChannels, 1u);
    EXPECT_TRUE(channelMixFor(2, 0x3).passThrough);
    EXPECT_EQ(channelMixFor(2, 0x3).outputChannels, 2u);
}

std::vector<float> rampWithFractions(std::size_t count) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = -20000.0f + 0.37f * static_cast<float>(i % 100000);
    return values;
}

TEST(Dither, TakesIntegersExactlyAndClipsOnlyAtTheEnds) {
    const std::vector<float> values = {0.0f, 1.0f, -1.0f, 12345.0f, -32768.0f, 32767.0f, 40000.0f, -40000.0f,
                                       INFINITY, -INFINITY, NAN};
    std::vector<std::int16_t> out(values.size());
    ditherTo16Bits(values.data(), values.size(), 77, out.data());
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 1, -1, 12345, -32768, 32767, 32767, -32768, 32767, -32768, 0}));
}

TEST(Dither, IsTriangularOfOneStepEachSideAndUnbiased) {
    const std::vector<float> values = rampWithFractions(400000);
    std::vector<std::int16_t> out(values.size());
    ditherTo16Bits(values.data(), values.size(), 0, out.data());
    double sum = 0, sumSquares = 0, largest = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double error = out[i] - static_cast<double>(values[i]);
        sum += error;
        sumSquares += error * error;
        largest = std::max(largest, std::fabs(error));
    }
    const double mean = sum / static_cast<double>(values.size());
    const double rms = std::sqrt(sumSquares / static_cast<double>(values.size()));
    // Rounding adds 1/12 to the dither's 2/12: 0.5 LSB RMS in all; plain
    // rounding would give 0.29, rectangular dither 0.41.
    EXPECT_NEAR(rms, 0.5, 0.01);
    EXPECT_NEAR(mean, 0.0, 0.005);
    EXPECT_LT(largest, 1.5);
}

TEST(Dither, DependsOnTheIndexAloneWhereverTheStreamIsCut) {
    const std::vector<float> values = rampWithFractions(10000);
    std::vector<std::int16_t> whole(values.size()), pieces(values.size());
    ditherTo16Bits(values.data(), values.size(), 5000, whole.data());
    for (std::size_t first = 0; first < values.size(); first += 777) {
        const std::size_t count = std::min<std::size_t>(777, values.size() - first);
        ditherTo16Bits(values.data() + first, count, 5000 + first, pieces.data() + first);
    }
    EXPECT_EQ(whole, pieces);
    // Another place in the stream gets other dither.
    std::vector<std::int16_t> elsewhere(values.size());
    ditherTo16Bits(values.data(), values.size(), 5001, elsewhere.data());
    EXPECT_NE(whole, elsewhere);
}

TEST(Dither, MonoGoesToBothSidesAlike) {
    const std::vector<float> values = rampWithFractions(1000);
    std::vector<std::int16_t> out(2 * values.size());
    ditherMonoToStereo16Bits(values.data(), values.size(), 0, out.data());
    for (std::size_t frame = 0; frame < values.size(); ++frame) {
        ASSERT_EQ(out[2 * frame], out[2 * frame + 1]);
        ASSERT_LT(std::fabs(out[2 * frame] - values[frame]), 1.5f);
    }
}

struct RatioCase {
    std::uint32_t rate;
    std::uint64_t input;
    std::uint64_t output;
};

TEST(BlockPlan, CutsOnWholeOutputFramesAndRoundsTheLength) {
    for (const RatioCase& ratio : {RatioCase{48000, 160, 147}, RatioCase{8000, 80, 441}, RatioCase{22050, 1, 2},
                                   RatioCase{8287, 8287, 44100}, RatioCase{44100, 1, 1}}) {
        const BlockPlan plan = blockPlanFor(ratio.rate);
        EXPECT_EQ(plan.ratioInput, ratio.input) << ratio.rate;
        EXPECT_EQ(plan.ratioOutput, ratio.output) << ratio.rate;
        EXPECT_EQ(plan.blockFrames % plan.ratioInput, 0u) << ratio.rate;
        EXPECT_EQ(plan.overlapFrames % plan.ratioInput, 0u) << ratio.rate;
        EXPECT_EQ(plan.resampling, ratio.rate != 44100);
    }
    const BlockPlan plan = blockPlanFor(48000);
    EXPECT_EQ(outputFramesOf(plan, 48000), 44100u);
    EXPECT_EQ(outputFramesOf(plan, 1), 1u);   // 0.92 rounds up
    EXPECT_EQ(outputFramesOf(plan, 100), 92u);  // 91.875
    EXPECT_EQ(outputFramesOf(blockPlanFor(8000), 3), 17u);  // 16.54
    // No product of the two counts overflows, however long the input.
    EXPECT_EQ(outputFramesOf(plan, std::uint64_t{160} << 50), std::uint64_t{147} << 50);
}

}  // namespace
