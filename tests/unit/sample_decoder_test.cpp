// The decoders against samples worked out by hand from the published
// descriptions of each format, never by the decoder itself: PCM and float
// scaled to 16-bit units, G.711's expansion, both ADPCM kinds step by step
// (the arithmetic is in the comments), and a last block cut short.

#include "sample_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "case_label.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Values = std::vector<float>;

InputFormat formatOf(SampleKind kind, unsigned channels, unsigned bits, unsigned validBits, std::uint32_t blockBytes,
                     std::uint32_t framesPerBlock = 1) {
    InputFormat format;
    format.kind = kind;
    format.sampleRate = 22050;
    format.channels = static_cast<std::uint16_t>(channels);
    format.bitsPerSample = static_cast<std::uint16_t>(bits);
    format.validBits = static_cast<std::uint16_t>(validBits);
    format.blockBytes = blockBytes;
    format.framesPerBlock = framesPerBlock;
    return format;
}

Values decode(const InputFormat& format, const Bytes& bytes) {
    const std::uint64_t frames = framesInBytes(format, bytes.size());
    Values samples(frames * format.channels + 8, 99999.0f);
    const std::size_t written = decodeBlocks(format, bytes.data(), bytes.size(), samples.data());
    EXPECT_EQ(written, frames) << "decodeBlocks and framesInBytes disagree";
    EXPECT_EQ(samples[frames * format.channels], 99999.0f) << "written past its frames";
    samples.resize(written * format.channels);
    return samples;
}

Bytes littleEndian(std::uint64_t value, int width) {
    Bytes bytes;
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct FrameCase {
    const char* label;
    InputFormat format;
    Bytes bytes;
    Values expected;
};

class FrameDecoderTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameDecoderTest, GivesTheValuesOfTheFormatsDescription) {
    EXPECT_EQ(decode(GetParam().format, GetParam().bytes), GetParam().expected);
}

std::vector<FrameCase> frameCases() {
    using K = SampleKind;
    const Bytes floats = joined({littleEndian(0x3F000000, 4), littleEndian(0xBF800000, 4),  // 0.5, -1
                                 littleEndian(0x3F800000, 4), littleEndian(0x40000000, 4),  // 1, 2
                                 littleEndian(0x7F800000, 4), littleEndian(0xFF800000, 4),  // +inf, -inf
                                 littleEndian(0x7FC00000, 4), littleEndian(0x38000000, 4)});  // NaN, 2^-15
    const Bytes doubles = joined({littleEndian(0xBFD0000000000000, 8), littleEndian(0x7FF8000000000000, 8),  // -0.25, NaN
                                  littleEndian(0xC000000000000000, 8), littleEndian(0x3F00000000000000, 8)});  // -2, 2^-15
    return {
        // Unsigned: 128 is silence, each step 256.
        {"EightBitUnsigned", formatOf(K::pcmUnsigned8, 2, 8, 8, 2), {0x00, 0x80, 0xFF, 0x01},
         {-32768, 0, 32512, -32512}},
        {"SixteenBit", formatOf(K::pcm16, 2, 16, 16, 4), {0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x01, 0x00},
         {-32768, 32767, -1, 1}},
        // The low byte is a fraction of 1/256. 32-bit's top stays below 32768,
        // where a float's 24 bits would round it.
        {"TwentyFourBit", formatOf(K::pcm24, 1, 24, 24, 3),
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
         {-32768, 32767.99609375f, 0.5f, -0.00390625f}},
        {"ThirtyTwoBit", formatOf(K::pcm32, 1, 32, 32, 4),
         {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F},
         {-32768, 1, 0.5f, 32767.998046875f}},
        // The bits below the valid ones are cleared: 15 -> 0, 0x7FF0 kept, 31 -> 16.
        {"TwelveValidBitsInSixteen", formatOf(K::pcm16, 1, 16, 12, 2), {0x0F, 0x00, 0xF0, 0x7F, 0x1F, 0x00},
         {0, 32752, 16}},
        // Unsigned 5 of 8 bits: 0x87 -> 0x80 (0), 0x0F -> 0x08 (-30720).
        {"FiveValidBitsInEight", formatOf(K::pcmUnsigned8, 1, 8, 5, 1), {0x87, 0x0F}, {0, -30720}},
        // 0x00100F -> 0x001000 = 4096, /256.
        {"TwentyValidBitsInTwentyFour", formatOf(K::pcm24, 1, 24, 20, 3), {0x0F, 0x10, 0x00}, {16}},
        // A partial frame at the end is no frame.
        {"SixteenBitStereoWithAPartialFrame", formatOf(K::pcm16, 2, 16, 16, 4), {0x01, 0x00, 0x02, 0x00, 0x03, 0x00},
         {1, 2}},
        // Full scale is 1.0 = 32768, clipped to 32767; NaN is silence.
        {"Float", formatOf(K::float32, 1, 32, 32, 4), floats, {16384, -32768, 32767, 32767, 32767, -32768, 0, 1}},
        {"Double", formatOf(K::float64, 2, 64, 64, 16), doubles, {-8192, 0, -32768, 1}},
        // mu-law, stored inverted: 0xFF and 0x7F are zero; 0xFE is segment 0
        // step 1 (8); 0xEF segment 1 step 0 ((0 + 132) << 1 - 132 = 132);
        // 0x6F its negative; 0x80 and 0x00 the ends, (15 * 8 + 132) << 7 - 132
        // = 32124.
        {"MuLaw", formatOf(K::muLaw, 1, 8, 8, 1), {0xFF, 0x7F, 0xFE, 0xEF, 0x6F, 0x80, 0x00},
         {0, 0, 8, 132, -132, 32124, -32124}},
        // A-law, even bits inverted (^0x55), sign bit set for positive:
        // 0xD5 segment 0 step 0 (8); 0xC5 segment 1 step 0 (0 + 8 + 256);
        // 0xAA the top, (15 * 16 + 264) << 6 = 32256.
        {"ALaw", formatOf(K::aLaw, 2, 8, 8, 2), {0xD5, 0x55, 0xC5, 0x45, 0xAA, 0x2A}, {8, -8, 264, -264, 32256, -32256}},
    };
}

INSTANTIATE_TEST_SUITE_P(SampleDecoder, FrameDecoderTest, ::testing::ValuesIn(frameCases()), CaseLabel());

// Format tag 0x0011: per channel a header (first sample, step index,
// reserved), then groups of 4 bytes per channel, low nibble first.
InputFormat adpcm0x0011(unsigned channels, std::uint32_t blockBytes) {
    const std::uint32_t frames = (blockBytes - 4 * channels) * 2 / channels + 1;
    return formatOf(SampleKind::adpcm0x0011, channels, 4, 4, blockBytes, frames);
}

// Mono, from 0 at step index 0 (step 7), nibbles 7 7 0 8 F 1 2 4:
//   7: 7/8 + 7 + 7/2 + 7/4 = 0 + 7 + 3 + 1 = 11 -> 11, index 8 (step 16)
//   7: 2 + 16 + 8 + 4 = 30 -> 41, index 16 (34)
//   0: 34/8 = 4 -> 45, index 15 (31)
//   8: 31/8 = 3, negative -> 42, index 14 (28)
//   F: 3 + 28 + 14 + 7 = 52, negative -> -10, index 22 (60)
//   1: 7 + 15 = 22 -> 12, index 21 (55)
//   2: 6 + 27 = 33 -> 45, index 20 (50)
//   4: 6 + 50 = 56 -> 101, index 22
TEST(SampleDecoder, Adpcm0x0011Mono) {
    const Bytes block = {0x00, 0x00, 0, 0, 0x77, 0x80, 0x1F, 0x42};
    EXPECT_EQ(decode(adpcm0x0011(1, 8), block), (Values{0, 11, 41, 45, 42, -10, 12, 45, 101}));
}

// From 32767 at the last index (step 32767): 7 adds 61436 and clips at
// 32767; F takes 61436 off (-28669); then each 0 adds step/8 and the
// index falls: 4095, 3724 (29794), 3385 (27086), 3077, 2798, 2543. An
// index past the table's end is taken as its end.
TEST(SampleDecoder, Adpcm0x0011ClipsAndKeepsItsIndexInTheTable) {
    const Values expected = {32767, 32767, -28669, -24574, -20850, -17465, -14388, -11590, -9047};
    EXPECT_EQ(decode(adpcm0x0011(1, 8), {0xFF, 0x7F, 88, 0, 0xF7, 0, 0, 0}), expected);
    EXPECT_EQ(decode(adpcm0x0011(1, 8), {0xFF, 0x7F, 200, 0, 0xF7, 0, 0, 0}), expected);
}

// Stereo: left from 100 with nibbles 7 7 then zeros (11, 30, then 4, 3,
// 3, 3, 2, 2 as the index falls from 16); right from -100 with 4 (+7,
// index 2, step 9) then zeros (1, 1, 0, ...).
const Bytes kStereo0x0011Block = {100, 0, 0, 0, 0x9C, 0xFF, 0, 0, 0x77, 0, 0, 0, 0x04, 0, 0, 0};
const Values kStereo0x0011Frames = {100, -100, 111, -93, 141, -92, 145, -91, 148,
                                    -91, 151, -91, 154, -91, 156, -91, 158, -91};

TEST(SampleDecoder, Adpcm0x0011StereoTakesTheChannelsGroupByGroup) {
    EXPECT_EQ(decode(adpcm0x0011(2, 16), kStereo0x0011Block), kStereo0x0011Frames);
}

// A last block cut short gives the frames it holds whole: after the left
// group and 2 bytes of the right one, 1 + 4 frames; a header cut short, none.
TEST(SampleDecoder, Adpcm0x0011LastBlockCutShort) {
    const InputFormat format = adpcm0x0011(2, 16);
    Bytes data = joined({kStereo0x0011Block, Bytes(kStereo0x0011Block.begin(), kStereo0x0011Block.begin() + 14)});
    Values frames = kStereo0x0011Frames;
    frames.insert(frames.end(), kStereo0x0011Frames.begin(), kStereo0x0011Frames.begin() + 2 * 5);
    EXPECT_EQ(decode(format, data), frames);
    data = joined({kStereo0x0011Block, Bytes(kStereo0x0011Block.begin(), kStereo0x0011Block.begin() + 7)});
    EXPECT_EQ(decode(format, data), kStereo0x0011Frames);
}

// Format tag 0x0002: per channel the predictor's index, then the steps,
// then the later and the earlier sample; the nibbles high first, the
// channels in turn. The table's first seven pairs are the description's.
InputFormat adpcm0x0002(unsigned channels, std::uint32_t blockBytes) {
    const std::uint32_t frames = (blockBytes - 7 * channels) * 2 / channels + 2;
    InputFormat format = formatOf(SampleKind::adpcm0x0002, channels, 4, 4, blockBytes, frames);
    const std::int16_t pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    format.coefficientCount = 7;
    std::memcpy(format.coefficients, pairs, sizeof pairs);
    return format;
}

Bytes le16(int value) { return littleEndian(static_cast<std::uint16_t>(value), 2); }

// Mono, pair 1 (512, -256), step 16, samples 100 (later) and 50; the
// earlier comes out first. Nibbles 1 F 7 0:
//   1: (100 * 512 - 50 * 256) / 256 = 150, + 16 = 166; step 230 * 16 / 256 = 14 -> 16 (the least)
//   F: (166 * 512 - 100 * 256) / 256 = 232, - 16 = 216; step 16
//   7: 432 - 166 = 266, + 7 * 16 = 378; step 768 * 16 / 256 = 48
//   0: 756 - 216 = 540
TEST(SampleDecoder, Adpcm0x0002Mono) {
    const Bytes block = joined({{1}, le16(16), le16(100), le16(50), {0x1F, 0x70}});
    EXPECT_EQ(decode(adpcm0x0002(1, 9), block), (Values{50, 100, 166, 216, 378, 540}));
}

// The prediction is divided by 256, rounding toward zero: pair 5 (460,
// -208) on samples -1 and 0 predicts -460 / 256 = -1, then (-460 + 208) /
// 256 = 0 (a shift would give -2 and -1). A pair past the table is its last.
TEST(SampleDecoder, Adpcm0x0002RoundsThePredictionTowardZero) {
    EXPECT_EQ(decode(adpcm0x0002(1, 8), joined({{5}, le16(16), le16(-1), le16(0), {0x00}})), (Values{0, -1, -1, 0}));
    const Bytes lastPair = joined({{6}, le16(16), le16(300), le16(-200), {0x35}});
    const Bytes pastTheTable = joined({{40}, le16(16), le16(300), le16(-200), {0x35}});
    EXPECT_EQ(decode(adpcm0x0002(1, 8), pastTheTable), decode(adpcm0x0002(1, 8), lastPair));
}

// Stereo: left pair 0 (256, 0), step 16, samples 10 and 20; right pair 2
// (0, 0), step 32, samples -5 and -6. Nibbles L2 R1 LE R0:
//   left:  10 + 2 * 16 = 42; then 42 - 2 * 16 = 10
//   right: 0 + 1 * 32 = 32; then 0 + 0 = 0
const Bytes kStereo0x0002Block =
    joined({{0, 2}, le16(16), le16(32), le16(10), le16(-5), le16(20), le16(-6), {0x21, 0xE0}});

TEST(SampleDecoder, Adpcm0x0002StereoTakesTheChannelsInTurn) {
    EXPECT_EQ(decode(adpcm0x0002(2, 16), kStereo0x0002Block), (Values{20, -6, 10, -5, 42, 32, 10, 0}));
}

// After the header and one byte, one frame of nibbles; 13 bytes hold no header.
TEST(SampleDecoder, Adpcm0x0002LastBlockCutShort) {
    const InputFormat format = adpcm0x0002(2, 16);
    const Values block = {20, -6, 10, -5, 42, 32, 10, 0};
    Bytes data = joined({kStereo0x0002Block, Bytes(kStereo0x0002Block.begin(), kStereo0x0002Block.begin() + 15)});
    EXPECT_EQ(decode(format, data), (Values{20, -6, 10, -5, 42, 32, 10, 0, 20, -6, 10, -5, 42, 32}));
    data = joined({kStereo0x0002Block, Bytes(kStereo0x0002Block.begin(), kStereo0x0002Block.begin() + 13)});
    EXPECT_EQ(decode(format, data), block);
}

}  // namespace
