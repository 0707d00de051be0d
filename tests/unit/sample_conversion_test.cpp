// The conversion over inputs in memory: the same samples whatever the
// threads and however they are asked for, the input's length from a file
// or from a pipe alike, and the blocks laid end to end against one
// continuous resampling of the whole input.

#include "sample_conversion.h"

#include <gtest/gtest.h>

#include "case_label.h"
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "memory_byte_source.h"
#include "sample_decoder.h"
#include "tone_wav.h"
#include "tpdf_dither.h"
#include "wav_header.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kPi = 3.14159265358979323846;

// What a conversion starts from: the format as the header reader reports it, and the sample bytes
// without the header.
struct Input {
    InputFormat format;
    Bytes data;  // the data chunk's bytes
};

// Appends one sample as a WAV file stores it. 8-bit samples are unsigned around 128, so -1, 0 and
// 1 become 1, 128 and 255; wider ones are signed, low byte first, so 0.5 at 16 bits becomes 16384,
// bytes 00 40.
void appendSample(Bytes& bytes, double value, unsigned bits) {
    const double scale = bits == 8 ? 127.0 : bits == 16 ? 32767.0 : 8388607.0;
    const long sample = std::lround(value * scale);
    if (bits == 8) {
        bytes.push_back(static_cast<std::uint8_t>(sample + 128));
        return;
    }
    for (unsigned byte = 0; byte < bits / 8; ++byte) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned long>(sample) >> (8 * byte)));
    }
}

// Two tones per channel at 0.11 and 0.37 of the rate (the second one
// shifted a little on each further channel), -7 dBFS together.
Input toneInput(std::uint32_t rate, unsigned channels, unsigned bits, double seconds) {
    // The product is cut to whole frames and a length such as 2.3 has no exact binary form, so the
    // tests count frames from the data's size and not from seconds times rate.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    Bytes data;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (unsigned channel = 0; channel < channels; ++channel) {
            const double t = static_cast<double>(frame) / rate;
            // Both tones move with the rate and stay below half of it. At 96000 Hz the second lies
            // at 35520 Hz, above the 22050 Hz that the output can hold, so the resampler has to
            // remove it.
            const double value = 0.3 * std::sin(2 * kPi * 0.11 * rate * t + channel) +
                                 0.15 * std::sin(2 * kPi * (0.37 + 0.003 * channel) * rate * t);
            appendSample(data, value, bits);
        }
    }
    // The file is built only to be parsed again, so that the format comes from a real header and
    // is not filled in by hand.
    const Bytes file = tone_wav::wavFileOf(tone_wav::formatShape(rate, channels, bits), data);
    std::size_t position = 0;
    const WavLayout layout = readWavHeader(byteSourceOver(file, &position), file.size());
    EXPECT_EQ(layout.verdict, WavVerdict::accepted);
    return {layout.input, data};
}

// One way of running the same conversion; the defaults are the reference that the others are
// compared with. The chunk counts samples, not frames: 2304 are 1152 stereo frames.
struct HowAsked {
    unsigned threads = 4;
    std::size_t chunk = 1152 * 2;
    bool fromPipe = false;  // no length known until the data ends
    std::size_t failAfterBytes = SIZE_MAX;
};

// Interleaved stereo at 44100 Hz, for mono input too, and whether reading ended in an error.
struct Converted {
    std::vector<std::int16_t> samples;
    bool failed = false;
};

// Runs one conversion from creation to destruction. The reader refers to locals of this function,
// so the conversion is destroyed before they go. If none could be created, the result is empty.
Converted convert(const Input& input, const HowAsked& how) {
    std::size_t position = 0;
    DataReader read = [&](std::uint8_t* bytes, std::size_t count, bool* failed) {
        std::size_t got = std::min(count, input.data.size() - position);
        *failed = false;
        // Hands over the bytes up to the limit along with the failure: with a limit of 100, a read
        // of 50 at position 80 gets 20 bytes and failed set. Later reads get none and fail again.
        // The default SIZE_MAX is never reached.
        if (position + got > how.failAfterBytes) {
            got = how.failAfterBytes - std::min(position, how.failAfterBytes);
            *failed = true;
        }
        std::memcpy(bytes, input.data.data() + position, got);
        position += got;
        return got;
    };
    InputFormat format = input.format;
    // A pipe tells neither its frames nor its bytes, so both the format's count and the length
    // passed below are set to unknown.
    if (how.fromPipe) format.totalFrames = kUnknownFrames;
    // Starts as a failure, so that a creation that leaves it unset cannot pass for ready.
    ConversionSetUp outcome = ConversionSetUp::outOfMemory;
    std::string error;
    SampleConversion* conversion =
        createSampleConversion(format, read, how.fromPipe ? UINT64_MAX : input.data.size(), how.threads, &outcome,
                               &error);
    EXPECT_EQ(outcome, ConversionSetUp::ready) << error;
    Converted result;
    if (conversion == nullptr) return result;
    std::vector<std::int16_t> chunk(how.chunk);
    for (;;) {
        const std::size_t count = readConvertedSamples(*conversion, chunk.data(), chunk.size(), &result.failed);
        // A count of 0 ends the loop after an error as well as at the end of the data; only
        // result.failed tells the two apart. Samples handed out earlier are kept.
        if (count == 0) break;
        result.samples.insert(result.samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    }
    destroySampleConversion(conversion);
    return result;
}

// Rounds to the nearest output frame: 19060 frames at 8287 Hz come to 101429.47, so 101429.
std::size_t expectedFrames(std::size_t inputFrames, std::uint32_t rate) {
    return static_cast<std::size_t>(std::llround(static_cast<double>(inputFrames) * 44100.0 / rate));
}

// --- the same samples however they are made -----------------------------

struct FormatCase {
    const char* label;
    std::uint32_t rate;
    unsigned channels;
    unsigned bits;
};

// The rows mix sample widths and channel counts: mono that goes to both sides, six channels that
// need the mixdown, and 44100 Hz, which needs no resampling.
const FormatCase kFormats[] = {
    {"Stereo48000At24Bits", 48000, 2, 24},
    {"Mono8287At8Bits", 8287, 1, 8},
    {"SixChannels32000", 32000, 6, 16},
    {"Mono44100At24Bits", 44100, 1, 24},
    // A rate prime to 44100: resampled in one piece, on the caller's thread.
    {"Stereo96001", 96001, 2, 16},
};

class SameSamplesTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SameSamplesTest, WhateverTheThreadsTheChunksOrTheSource) {
    const FormatCase& param = GetParam();
    const Input input = toneInput(param.rate, param.channels, param.bits, 2.3);
    const Converted reference = convert(input, {});
    // Bytes per frame are channels times bits / 8, here 12 for six channels at 16 bits.
    const std::size_t inputFrames = input.data.size() / (param.channels * param.bits / 8);
    ASSERT_EQ(reference.samples.size(), 2 * expectedFrames(inputFrames, param.rate));
    EXPECT_FALSE(reference.failed);

    // Each row gives threads, chunk, pipe and failure limit. Chunks of 1, 1151 and 999 samples are
    // odd and so end in the middle of a stereo frame, which must not change or lose a sample.
    const HowAsked others[] = {{0, 2304, false, SIZE_MAX}, {1, 2304, false, SIZE_MAX}, {2, 1, false, SIZE_MAX},
                               {3, 1151, false, SIZE_MAX}, {7, 100000, false, SIZE_MAX}, {4, 2304, true, SIZE_MAX},
                               {1, 999, true, SIZE_MAX}};
    for (const HowAsked& how : others) {
        const Converted other = convert(input, how);
        EXPECT_TRUE(other.samples == reference.samples)
            << how.threads << " threads, chunks of " << how.chunk << (how.fromPipe ? ", from a pipe" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SameSamplesTest, ::testing::ValuesIn(kFormats),
                         CaseLabel());

// --- the blocks against one continuous resampling ------------------------

// The whole input through one resampler, mixed and dithered as the
// conversion does: what the blocks must reproduce.
std::vector<std::int16_t> continuousConversion(const Input& input) {
    const InputFormat& format = input.format;
    const std::size_t frames = static_cast<std::size_t>(framesInBytes(format, input.data.size()));
    std::vector<float> decoded(frames * format.channels);
    decodeBlocks(format, input.data.data(), input.data.size(), decoded.data());
    const ChannelMix mix = channelMixFor(format.channels, format.channelMask);
    std::vector<float> mixed(frames * mix.outputChannels);
    mixChannels(mix, decoded.data(), frames, mixed.data());

    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    const std::size_t wanted = expectedFrames(frames, format.sampleRate);
    // Leaves room for 1000 frames beyond the rounded length, as the resampler may make a few more
    // or fewer than that.
    std::vector<float> resampled((wanted + 1000) * mix.outputChannels);
    std::size_t made = 0;
    const soxr_error_t error = soxr_oneshot(format.sampleRate, 44100, mix.outputChannels, mixed.data(), frames,
                                            nullptr, resampled.data(), resampled.size() / mix.outputChannels,
                                            &made, &io, &quality, &runtime);
    EXPECT_EQ(error, nullptr);
    // Cuts the surplus or fills up with silence, so that both versions have the same length.
    resampled.resize(wanted * mix.outputChannels, 0.0f);
    std::vector<std::int16_t> out(2 * wanted);
    // Dither depends on the sample's index, so it has to start at 0 here for the two results to be
    // comparable. The mono call counts frames, the stereo call single samples, hence 2 * wanted.
    if (mix.outputChannels == 1) {
        ditherMonoToStereo16Bits(resampled.data(), wanted, 0, out.data());
    } else {
        ditherTo16Bits(resampled.data(), 2 * wanted, 0, out.data());
    }
    return out;
}

class BlocksTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BlocksTest, AgreeWithOneContinuousRunToTheLastStep) {
    const std::uint32_t rate = GetParam();
    const Input input = toneInput(rate, 2, 24, 1.7);
    const Converted blocks = convert(input, {});
    const std::vector<std::int16_t> continuous = continuousConversion(input);
    // Has to stop the test on a mismatch, since the loop below indexes both by the same i.
    ASSERT_EQ(blocks.samples.size(), continuous.size());
    std::size_t differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < continuous.size(); ++i) {
        const int difference = std::abs(blocks.samples[i] - continuous[i]);
        differing += difference != 0;
        largest = std::max(largest, difference);
    }
    // The values before dither differ by about 1/200 of a step (130 dB
    // below full scale); only where one lies that near a rounding boundary
    // does the result differ, and by one. A cut off by a frame, a block's
    // output lost or a lane's history let through would differ all over.
    EXPECT_LE(largest, 1);
    // At 48000 Hz, 1.7 seconds are 81600 frames in and 149940 samples out, so fewer than 1499 of
    // them may differ.
    EXPECT_LT(differing, continuous.size() / 100) << differing << " of " << continuous.size();
}

INSTANTIATE_TEST_SUITE_P(Rates, BlocksTest,
                         ::testing::Values(1000u, 4143u, 8000u, 8287u, 11025u, 22050u, 32000u, 48000u, 96000u,
                                           176400u, 192000u, 384000u, 96001u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& rate) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and each must be unique: "From48000".
                             return "From" + std::to_string(rate.param);
                         });

TEST(SampleConversion, HandsOutWhatCameBeforeAReadErrorThenFails) {
    const Input input = toneInput(48000, 2, 16, 2.0);
    HowAsked how;
    how.failAfterBytes = input.data.size() / 2;
    const Converted converted = convert(input, how);
    EXPECT_TRUE(converted.failed);
    // The error comes after 192000 bytes, which are 48000 frames or one second. Data that really
    // ended there would make 88200 samples; a failed read must yield fewer.
    EXPECT_LT(converted.samples.size(), 2 * expectedFrames(48000, 48000));
}

TEST(SampleConversion, AnEmptyDataChunkGivesNothing) {
    // Zero seconds still give a valid header, followed by no samples. The end must then come at
    // once and not be taken for a read error.
    Input input = toneInput(48000, 2, 16, 0.0);
    ASSERT_TRUE(input.data.empty());
    const Converted converted = convert(input, {});
    EXPECT_TRUE(converted.samples.empty());
    EXPECT_FALSE(converted.failed);
}

}  // namespace
