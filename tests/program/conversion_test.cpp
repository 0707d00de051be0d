// What the library is given for every input the program converts, recorded
// by the test double before any encoding and held against the analytic
// sines the inputs were made of: the sides, the length and the place of
// every sample, the level, the error that dither allows; and, resampled,
// what lies between the tones.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "logged_calls.h"
#include "program_fixture.h"
#include "tone_analysis.h"
#include "tone_wav.h"
#include "whole_file.h"

namespace {

using tone_analysis::channelOf;
using tone_analysis::fitTone;
using tone_analysis::rmsErrorAgainst;

constexpr double kPi = 3.14159265358979323846;
const double kMinus1dBFS = std::pow(10.0, -1.0 / 20.0);

enum class Coding { pcm, floating };

struct InputShape {
    std::uint32_t rate = 44100;
    unsigned channels = 2;
    unsigned bits = 16;
    Coding coding = Coding::pcm;
    unsigned validBits = 0;  // below bits: in an extensible container
};

// One tone per channel, each its own frequency and amplitude (in full
// scales), starting at phase 0.
struct Tone {
    double hertz;
    double amplitude;
};

void appendSample(std::string& bytes, double value, const InputShape& shape) {
    if (shape.coding == Coding::floating) {
        if (shape.bits == 32) {
            const float f = static_cast<float>(value);
            bytes.append(reinterpret_cast<const char*>(&f), sizeof f);
        } else {
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
        return;
    }
    const unsigned kept = shape.validBits != 0 ? shape.validBits : shape.bits;
    const double top = std::ldexp(1.0, static_cast<int>(kept) - 1) - 1;
    long long sample = std::llround(value * top) * (1LL << (shape.bits - kept));
    if (shape.bits == 8) sample += 128;
    for (unsigned byte = 0; byte < shape.bits / 8; ++byte) {
        bytes.push_back(static_cast<char>(static_cast<unsigned long long>(sample) >> (8 * byte)));
    }
}

std::string wavOf(const InputShape& shape, const std::vector<std::vector<Tone>>& tones, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * shape.rate);
    std::string data;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (unsigned channel = 0; channel < shape.channels; ++channel) {
            double value = 0;
            for (const Tone& tone : tones[channel]) {
                value += tone.amplitude * std::sin(2 * kPi * tone.hertz * static_cast<double>(frame) / shape.rate);
            }
            appendSample(data, value, shape);
        }
    }
    tone_wav::HeaderShape header = tone_wav::formatShape(shape.rate, shape.channels, shape.bits,
                                                         shape.coding == Coding::floating ? 3 : 1);
    if (shape.validBits != 0) {
        header.formatTag = 0xFFFE;
        header.formatBytes = 40;
        header.validBits = static_cast<std::uint16_t>(shape.validBits);
        header.subFormatTag = 1;
    }
    const std::vector<std::uint8_t> file =
        tone_wav::wavFileOf(header, std::vector<std::uint8_t>(data.begin(), data.end()));
    return std::string(file.begin(), file.end());
}

class ConversionTest : public ProgramTest {
protected:
    // Converts take.wav through the test double and returns what it was given.
    std::vector<std::int16_t> convert(const std::string& wav) {
        writeInput("take.wav", wav);
        useFullLibrary("samplesPerChunk=1151\nsamplesFile=" + samplesPath());
        result = run({"take.wav"});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(result.standardError, "");
        const std::string bytes = readWholeFile(samplesPath());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    std::string samplesPath() const { return (root_ / "samples").string(); }

    // What the console shows after the banner, up to the first progress line.
    std::string lineBeforeProgress() const {
        const std::string& out = result.standardOutput;
        if (out.compare(0, std::strlen(kDefaultBanner), kDefaultBanner) != 0) return "no banner: " + out;
        const std::size_t progress = out.find("Done: ");
        return out.substr(std::strlen(kDefaultBanner), progress - std::strlen(kDefaultBanner));
    }

    std::string lastProgressLine() const {
        const std::string& out = result.standardOutput;
        const std::size_t last = out.rfind("Done: ");
        return last == std::string::npos ? "" : out.substr(last);
    }

    ProgramRun result;
};

// --- every sample format, at 44100 Hz -------------------------------------

struct FormatCase {
    std::string label;
    InputShape shape;
    std::string found;   // as the console names it
    bool exact;          // integers of 16 bits or fewer: taken as they are
};

std::vector<FormatCase> formatCases() {
    return {
        {"Pcm8Mono", {44100, 1, 8, Coding::pcm, 0}, "44100 Hz, 1 channel, 8-bit", true},
        {"Pcm16Mono", {44100, 1, 16, Coding::pcm, 0}, "44100 Hz, 1 channel, 16-bit", true},
        {"Pcm24", {44100, 2, 24, Coding::pcm, 0}, "44100 Hz, 2 channels, 24-bit", false},
        {"Pcm32", {44100, 2, 32, Coding::pcm, 0}, "44100 Hz, 2 channels, 32-bit", false},
        {"Pcm20In24", {44100, 2, 24, Coding::pcm, 20}, "44100 Hz, 2 channels, 20-bit", false},
        {"Float32", {44100, 2, 32, Coding::floating, 0}, "44100 Hz, 2 channels, 32-bit float", false},
        {"Float64", {44100, 2, 64, Coding::floating, 0}, "44100 Hz, 2 channels, 64-bit float", false},
    };
}

class FormatTest : public ConversionTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, ReachesTheLibraryOnItsSidesInPlaceAtItsLevel) {
    const FormatCase& param = GetParam();
    const Tone left{997, kMinus1dBFS}, right{1499, kMinus1dBFS / 2};
    const std::vector<std::vector<Tone>> tones =
        param.shape.channels == 1 ? std::vector<std::vector<Tone>>{{left}}
                                  : std::vector<std::vector<Tone>>{{left}, {right}};
    const double seconds = 1.3;
    const std::string wav = wavOf(param.shape, tones, seconds);
    const std::vector<std::int16_t> samples = convert(wav);

    const auto frames = static_cast<std::size_t>(seconds * 44100);
    ASSERT_EQ(samples.size(), 2 * frames);
    EXPECT_EQ(lineBeforeProgress(), "Converting " + param.found + " to 44100 Hz, 2 channels, 16-bit\n");
    // The last line stands where a canonical file of the same samples
    // would leave it.
    const double dataBytes = static_cast<double>(wav.size() - 44);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Done: %0.2f%%     \r", dataBytes * 100.0 / (dataBytes + 44));
    EXPECT_EQ(lastProgressLine(), expected);

    for (unsigned side = 0; side < 2; ++side) {
        const Tone& tone = param.shape.channels == 1 || side == 0 ? left : right;
        const std::vector<double> got = channelOf(samples, 2, side);
        const double amplitude = tone.amplitude * 32768.0;
        if (param.exact) {
            // 8- and 16-bit samples are the library's exactly, mono on both sides.
            const double step = param.shape.bits == 8 ? 256.0 : 1.0;
            const double top = param.shape.bits == 8 ? 127.0 : 32767.0;
            for (std::size_t i = 0; i < frames; ++i) {
                const double sample = std::round(
                    tone.amplitude * std::sin(2 * kPi * tone.hertz * static_cast<double>(i) / 44100.0) * top);
                ASSERT_EQ(got[i], sample * step) << "side " << side << ", frame " << i;
            }
            continue;
        }
        // The analytic sine with no shift, at the source's own scale (PCM's
        // largest value is one step short of full scale): the whole error
        // is the dither's (0.5 LSB RMS) and the source's quantisation.
        const unsigned kept = param.shape.validBits != 0 ? param.shape.validBits : param.shape.bits;
        const double top = std::ldexp(1.0, static_cast<int>(kept) - 1);
        const double scale = param.shape.coding == Coding::floating ? 1.0 : (top - 1) / top;
        EXPECT_LE(rmsErrorAgainst(got, amplitude * scale, tone.hertz, 0.0, 44100, 0, frames), 0.55)
            << "side " << side;
        const double level = 20 * std::log10(fitTone(got, tone.hertz, 44100, 0, frames).amplitude / amplitude);
        EXPECT_NEAR(level, 0.0, 0.05) << "side " << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Conversion, FormatTest, ::testing::ValuesIn(formatCases()), CaseLabel());

// A 16-bit stereo file of 44100 Hz with another header than the canonical
// one needs no conversion: nothing new on the console, its samples exact.
TEST_F(ConversionTest, SixteenBitStereoAt44100InAnotherHeaderIsTakenAsItIs) {
    tone_wav::HeaderShape shape;
    shape.beforeData = {tone_wav::chunkOf("LIST", 30)};
    const std::vector<std::uint8_t> data = {1, 0, 2, 0, 3, 0, 0xFF, 0xFF};
    const std::vector<std::uint8_t> file = tone_wav::wavFileOf(shape, data);
    EXPECT_EQ(convert(std::string(file.begin(), file.end())), (std::vector<std::int16_t>{1, 2, 3, -1}));
    EXPECT_EQ(lineBeforeProgress(), "");
}

// Five channels, a tone on each of the front left and right only: each
// comes out on its own side, scaled as the mixdown says (5 channels without
// a mask: FL FR FC BL BR; each side's weights 1 + 0.707 + 0.707).
TEST_F(ConversionTest, MixesFiveChannelsDownOntoTheirSides) {
    InputShape shape{44100, 5, 16, Coding::pcm, 0};
    const std::vector<std::vector<Tone>> tones = {{{997, 0.5}}, {{1499, 0.5}}, {}, {}, {}};
    const std::vector<std::int16_t> samples = convert(wavOf(shape, tones, 1.0));
    ASSERT_EQ(samples.size(), 2u * 44100);
    const double scale = 1.0 + 2 * 0.70710678;
    const std::vector<double> left = channelOf(samples, 2, 0), right = channelOf(samples, 2, 1);
    EXPECT_NEAR(fitTone(left, 997, 44100, 0, 44100).amplitude, 0.5 * 32767 / scale, 2.0);
    EXPECT_NEAR(fitTone(right, 1499, 44100, 0, 44100).amplitude, 0.5 * 32767 / scale, 2.0);
    EXPECT_LT(fitTone(left, 1499, 44100, 0, 44100).amplitude, 1.0);
    EXPECT_LT(fitTone(right, 997, 44100, 0, 44100).amplitude, 1.0);
    EXPECT_EQ(lineBeforeProgress(), "Converting 44100 Hz, 5 channels, 16-bit to 44100 Hz, 2 channels, 16-bit\n");
}

// --- other rates ---------------------------------------------------------

class ResampledTest : public ConversionTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(ResampledTest, KeepsThePassbandFlatAndEverythingElseFarBelow) {
    const std::uint32_t rate = GetParam();
    const double passband = std::min(18000.0, 0.9 * rate / 2);
    // Left: three tones across the passband. Right: one, and from a higher
    // rate a tone above the output's Nyquist, which must not come back as
    // an alias.
    std::vector<Tone> left = {{0.1 * passband, 0.25}, {0.5 * passband + 13, 0.25}, {passband, 0.25}};
    std::vector<Tone> right = {{0.3 * passband + 7, 0.5}};
    if (rate > 44100) right.push_back({std::min(0.48 * rate, 30000.0), 0.25});
    const double seconds = 2.2;
    const std::vector<std::int16_t> samples = convert(wavOf({rate, 2, 32, Coding::floating, 0}, {left, right}, seconds));

    const auto inputFrames = static_cast<std::size_t>(seconds * rate);
    const auto frames = static_cast<std::size_t>(std::llround(static_cast<double>(inputFrames) * 44100.0 / rate));
    ASSERT_EQ(samples.size(), 2 * frames);
    EXPECT_EQ(lineBeforeProgress(), "Converting " + std::to_string(rate) +
                                        " Hz, 2 channels, 32-bit float to 44100 Hz, 2 channels, 16-bit\n");

    constexpr std::size_t kPoints = 65536;
    const std::size_t first = (frames - kPoints) / 2;
    for (unsigned side = 0; side < 2; ++side) {
        const std::vector<double> got = channelOf(samples, 2, side);
        std::vector<double> inBand;
        for (const Tone& tone : side == 0 ? left : right) {
            if (tone.hertz > 22050) continue;
            inBand.push_back(tone.hertz);
            const tone_analysis::ToneFit fit = fitTone(got, tone.hertz, 44100, first, kPoints);
            EXPECT_NEAR(20 * std::log10(fit.amplitude / (tone.amplitude * 32768)), 0.0, 0.1)
                << tone.hertz << " Hz, side " << side;
            // Not shifted against the source: the phase of sample 0 is the
            // source's, to well under a sample at this frequency.
            EXPECT_NEAR(std::remainder(fit.phase, 2 * kPi), 0.0, 0.1 * 2 * kPi * tone.hertz / 44100)
                << tone.hertz << " Hz, side " << side;
        }
        const std::vector<double> spectrum = tone_analysis::spectrumDb(got, first, kPoints);
        EXPECT_LT(tone_analysis::largestBinAwayFrom(spectrum, 44100, inBand, 40.0), -90.0) << "side " << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Conversion, ResampledTest,
                         ::testing::Values(8000u, 11025u, 22050u, 32000u, 48000u, 96000u, 8287u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& rate) {
                             return "From" + std::to_string(rate.param);
                         });

// The measure itself: a pure sine through the window leaves nothing at
// -120 dB or above beside its main lobe.
TEST(ToneAnalysis, TheWindowsSideLobesLieBelow120Decibels) {
    std::vector<double> sine(65536);
    for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = 10000 * std::sin(2 * kPi * 1234.567 * static_cast<double>(i) / 44100.0);
    EXPECT_LT(tone_analysis::largestBinAwayFrom(tone_analysis::spectrumDb(sine, 0, sine.size()), 44100, {1234.567},
                                                40.0),
              -120.0);
}

// A file that another program cuts short while it is converted: the read
// ahead of the conversion meets the cut, and the run fails as one that
// takes its samples as they are.
TEST_F(ConversionTest, AnInputCutShortDuringTheConversionIsAReadError) {
    const std::string wav = wavOf({48000, 2, 16, Coding::pcm, 0}, {{{440, 0.5}}, {{660, 0.5}}}, 30.0);
    writeInput("take.wav", wav);
    useFullLibrary("samplesPerChunk=1152\ncutAtChunk=2\ncutTo=3000000\ncutFile=" + (workDir_ / "take.wav").string());
    const ProgramRun cut = run({"take.wav"});
    ASSERT_EQ(cut.terminatingSignal, 0);
    EXPECT_EQ(cut.exitStatus, 255);
    EXPECT_EQ(cut.standardError, "Error reading take.wav");
    const std::vector<std::string> calls = callNames(loggedCalls());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "beWriteInfoTag"), 0);
    // The input was changed by the case itself.
    rememberInput("take.wav");
}

}  // namespace
