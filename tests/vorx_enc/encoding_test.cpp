// The library's encoding, driven directly: chunking, every setting it
// accepts decoded by an independent decoder, several streams at once, and
// the tag writer that works from the file alone.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "library_runs.h"
#include "mp3_check.h"
#include "mpeg/mpeg_frame.h"
#include "refused_settings.h"
#include "vorx_enc/vorx_enc.h"
#include "pipeline/segment_grid.h"
#include "signal_fit.h"

namespace {

using library_runs::Encoding;

// One encoding made with the default cutting is the reference. Each pattern then encodes the same
// samples in calls of other sizes, and how the input was cut must not show in a single byte.
TEST(Chunking, OddCountsAndSingleSamplesGiveTheBytesOfWholePasses) {
    // Long enough for many passes, and not a whole number of them.
    const std::vector<std::int16_t> samples = library_runs::chirp(1.3, 44100, 2, 0.9);
    const Encoding whole = library_runs::encode(fixedStreamSettings(), samples);
    ASSERT_EQ(whole.failure, kVorxOk);
    // Two empty or nearly empty streams would compare equal and prove nothing, so the reference
    // must have real content first.
    ASSERT_GT(whole.bytes.size(), 10000U);
    // Counts are in values, both channels together: 1152 samples of stereo are 2304 values. An odd
    // count ends a call between the left and right value of one sample, so the library has to
    // carry the half over to the next call. 1151 and 2303 each stop one value short of a round
    // size.
    const std::vector<std::vector<std::uint32_t>> patterns = {
        {1}, {3}, {1151}, {2303}, {1, 2304, 7, 1153, 2303, 999}};
    for (const std::vector<std::uint32_t>& pattern : patterns) {
        const Encoding cut = library_runs::encode(fixedStreamSettings(), samples, pattern);
        ASSERT_EQ(cut.failure, kVorxOk);
        EXPECT_EQ(cut.bytes, whole.bytes) << "first count " << pattern[0];
    }
}

TEST(Chunking, EveryCallStaysWithinTheBufferSize) {
    // At 44100 Hz these are about 1, 1147, 2293 and 44100 samples per channel: next to nothing,
    // just under one frame of 1152, just under two, and many.
    for (const double seconds : {0.00003, 0.026, 0.052, 1.0}) {
        const Encoding run = library_runs::encode(fixedStreamSettings(),
                                             library_runs::signNoise(seconds, 44100, 2), {2304, 1});
        ASSERT_EQ(run.failure, kVorxOk);
        // A caller allocates outputBufferSize bytes once and reuses them for each call, so a
        // larger answer would be written past the end of its buffer.
        EXPECT_LE(run.largestCall, run.outputBufferSize) << seconds << " s";
    }
}

// Not even the Info frame may come out, although a stream with samples starts with one.
TEST(Flush, WithoutSamplesGivesNoBytes) {
    const Encoding run = library_runs::encode(fixedStreamSettings(), {});
    ASSERT_EQ(run.failure, kVorxOk);
    EXPECT_TRUE(run.bytes.empty());
}

TEST(Flush, ALastOddValueBecomesASampleOfItsOwn) {
    library_runs::TempDir dir;
    std::vector<std::int16_t> samples = library_runs::chirp(0.1, 44100, 2, 0.5);
    samples.push_back(1234);
    const std::string path = dir.path("odd.mp3");
    ASSERT_EQ(library_runs::encodeToFile(path, fixedStreamSettings(), samples), kVorxOk);
    // With 4410 whole pairs and one value more, size() is 8821. Halved as an integer that gives
    // 4410, and the lone value adds one, so 4411 samples are expected.
    EXPECT_EQ(mp3_check::decodeFile(path, true).length, static_cast<long long>(samples.size() / 2 + 1));
}

TEST(SeveralThreads, EncodeTheirOwnStreamsAlikeAtOnce) {
    const std::vector<std::int16_t> samples = library_runs::chirp(0.7, 44100, 2, 0.7);
    const Encoding alone = library_runs::encode(fixedStreamSettings(), samples);
    // Sized before any thread starts: each thread writes only its own element, and the vector
    // never reallocates under them, so no lock is needed.
    std::vector<Encoding> runs(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        threads.emplace_back([&runs, &samples, i] {
            // Thread i passes i + 1 values at a time, 1 to 6, so the streams advance in different
            // steps yet must end in the same bytes. The index is captured by value because the
            // loop goes on changing it.
            runs[i] = library_runs::encode(fixedStreamSettings(), samples, {static_cast<std::uint32_t>(i + 1)});
        });
    }
    // The threads hold references to runs and samples, so all must have ended before the results
    // are read.
    for (std::thread& thread : threads) thread.join();
    for (const Encoding& run : runs) {
        EXPECT_EQ(run.failure, kVorxOk);
        EXPECT_EQ(run.bytes, alone.bytes);
    }
}

TEST(VbrHeaderWriter, FillsCountsFromTheFileAlone) {
    library_runs::TempDir dir;
    const std::vector<std::int16_t> samples = library_runs::chirp(0.8, 44100, 2, 0.5);
    const Encoding run = library_runs::encode(fixedStreamSettings(), samples);
    const std::string path = dir.path("file_alone.mp3");
    ASSERT_TRUE(mp3_check::writeFile(path, run.bytes));
    ASSERT_EQ(beWriteVBRHeader(path.c_str()), kVorxOk);

    const mp3_check::InfoHeader info = mp3_check::readInfoHeader(path);
    const mp3_check::FileFrames frames = mp3_check::countFrames(path);
    EXPECT_EQ(info.flags, 0x0FU);
    // The frame count leaves out the Info frame itself, while the byte count below covers the
    // whole file, that frame included.
    EXPECT_EQ(info.frames, static_cast<std::uint32_t>(frames.frames - 1));
    EXPECT_EQ(info.bytes, frames.fileBytes);
    // The file cannot tell the padding, so no delays are claimed, and the
    // decoder's length is every frame's samples.
    EXPECT_FALSE(info.hasDelays);
    const mp3_check::Decoded decoded = mp3_check::decodeFile(path, false);
    EXPECT_EQ(decoded.length, static_cast<long long>(info.frames) * 1152);
    EXPECT_EQ(decoded.frames, static_cast<int>(info.frames));
    EXPECT_EQ(decoded.errors, 0);

    // After the exact tag it keeps the delays.
    ASSERT_EQ(beWriteInfoTag(run.handle, path.c_str()), kVorxOk);
    // Taken while the file holds the exact delays, so the comparison shows that a second pass of
    // the file-only writer changes no byte.
    const std::vector<std::uint8_t> tagged = mp3_check::readFile(path);
    ASSERT_EQ(beWriteVBRHeader(path.c_str()), kVorxOk);
    EXPECT_EQ(mp3_check::readFile(path), tagged);
    EXPECT_EQ(mp3_check::decodeFile(path, true).length, static_cast<long long>(samples.size() / 2));
}

// Every sample rate, bitrate and mode of MPEG-1 Layer III but the few that
// the library refuses (the contract test holds those): each is taken and
// decoded whole, at the right length and level.
using Setting = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// The tuple holds the sample rate in Hz, the bitrate in kbit/s and the mode: 0 stereo, 1 joint
// stereo, 2 dual channel, 3 mono.
class EverySetting : public ::testing::TestWithParam<Setting> {};

TEST_P(EverySetting, DecodesWhole) {
    const auto [rate, bitrate, mode] = GetParam();
    const unsigned channels = mode == 3 ? 1 : 2;
    const StreamSettings settings = library_runs::settingsFor(rate, bitrate, mode);
    library_runs::TempDir dir;
    struct Input {
        const char* name;
        std::vector<std::int16_t> samples;
        bool fitsTheBand;  // the rising chirp stays within every bitrate's band
    };
    // The noise runs into a second segment at every rate.
    const double twoSegments = static_cast<double>(vorx::kSegmentInputFrames + 1) * vorx::kSamplesPerFrame / rate;
    const Input inputs[] = {{"chirp", library_runs::chirp(1.5, rate, channels, 1.0), true},
                            {"sign noise", library_runs::signNoise(twoSegments, rate, channels), false}};
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const std::string path = dir.path("setting.mp3");
        Encoding run;
        ASSERT_EQ(library_runs::encodeToFile(path, settings, input.samples, &run), kVorxOk);
        EXPECT_LE(run.largestCall, run.outputBufferSize);

        const mp3_check::Decoded decoded = mp3_check::decodeFile(path, true);
        const mp3_check::FileFrames frames = mp3_check::countFrames(path);
        const mp3_check::InfoHeader info = mp3_check::readInfoHeader(path);
        ASSERT_TRUE(decoded.opened);
        EXPECT_EQ(decoded.sampleRate, static_cast<long>(rate));
        EXPECT_EQ(decoded.channels, static_cast<int>(channels));
        EXPECT_EQ(decoded.errors, 0);
        // Equal sums mean that the frames fill the file, with no stray bytes and no last frame cut
        // short.
        EXPECT_EQ(frames.bytes, frames.fileBytes);
        EXPECT_EQ(decoded.frames, frames.frames - 1);
        EXPECT_EQ(info.frames, static_cast<std::uint32_t>(frames.frames - 1));
        const auto length = static_cast<long long>(input.samples.size() / channels);
        EXPECT_EQ(decoded.length, length);
        // The length above is what the decoder announces; this one counts the samples it really
        // gave.
        EXPECT_EQ(static_cast<long long>(decoded.samples.size() / channels), length);
        if (input.fitsTheBand) {
            // Trimmed by the Info header's delay, the output lines up with
            // the input at once.
            const signal_fit::Fit fit =
                signal_fit::fitChannel(input.samples, channels, decoded.samples, channels, 0, 0, 2000);
            // Only the first channel is fitted. The bounds are shared by every setting, so they
            // have to hold at the lowest bitrate too.
            EXPECT_NEAR(fit.levelDb, 0.0, 0.5);
            EXPECT_GT(fit.snrDb, 25.0);
        }
    }
}

// GoogleTest wants unique names of letters and digits, so 44100, 128 and mode 1 become
// 44100Hz128kJoint. The mode indexes kModes directly and must stay below 4.
std::string settingName(const ::testing::TestParamInfo<Setting>& info) {
    static const char* const kModes[] = {"Stereo", "Joint", "Dual", "Mono"};
    return std::to_string(std::get<0>(info.param)) + "Hz" + std::to_string(std::get<1>(info.param)) + "k" +
           kModes[std::get<2>(info.param)];
}

std::vector<Setting> encodableSettings() {
    const std::uint32_t rates[] = {32000, 44100, 48000};
    const std::uint32_t bitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    std::vector<Setting> settings;
    for (const std::uint32_t rate : rates) {
        for (const std::uint32_t bitrate : bitrates) {
            for (std::uint32_t mode = 0; mode < 4; ++mode) {
                // Of the 3 x 14 x 4 = 168 combinations, those refused are dropped here, since the
                // test body expects every encoding to succeed.
                if (!isRefusedSetting(rate, bitrate, mode)) settings.emplace_back(rate, bitrate, mode);
            }
        }
    }
    return settings;
}

INSTANTIATE_TEST_SUITE_P(Mpeg1Layer3, EverySetting, ::testing::ValuesIn(encodableSettings()), settingName);

}  // namespace
