// The main job, end to end: vorx_demo turns generated WAV files into MP3
// files through the built library, and libmpg123 judges them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "case_label.h"
#include "fifo_peer.h"
#include "library_runs.h"
#include "mp3_check.h"
#include "program_run.h"
#include "signal_fit.h"
#include "tone_wav.h"

namespace {

std::string twoDigits(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// What the program says on a whole run with this library: its banner, then
// a progress line per chunk, the last one for every sample of the input
// (inputBytes counts the header of headerBytes and the data, not what
// follows the data), measured as for a canonical file of those samples.
void expectRunReport(const ProgramRun& run, std::size_t inputBytes, std::size_t headerBytes = 44) {
    ASSERT_EQ(run.terminatingSignal, 0);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardError, "");
    const std::string& output = run.standardOutput;
    const std::size_t bannerEnd = output.find("\n\n");
    ASSERT_NE(bannerEnd, std::string::npos) << output;
    const std::string banner = output.substr(0, bannerEnd + 2);
    EXPECT_TRUE(startsWith(banner, "vorx_enc.dll version " + std::to_string(VORX_TEST_PROJECT_MAJOR) + "." +
                                       twoDigits(VORX_TEST_PROJECT_MINOR) + " ("))
        << banner;
    EXPECT_NE(banner.find(")\nvorx_enc Engine " + std::to_string(VORX_TEST_SHINE_MAJOR) + "." +
                          twoDigits(VORX_TEST_SHINE_MINOR) + "\nvorx_enc homepage at "),
              std::string::npos)
        << banner;

    std::string lastLine;
    for (std::size_t start = bannerEnd + 2; start < output.size();) {
        const std::size_t end = output.find('\r', start);
        ASSERT_NE(end, std::string::npos) << "a progress line without its carriage return";
        lastLine = output.substr(start, end + 1 - start);
        EXPECT_TRUE(startsWith(lastLine, "Done: ")) << lastLine;
        start = end + 1;
    }
    char expected[64] = "";
    if (inputBytes > headerBytes) {
        std::snprintf(expected, sizeof expected, "Done: %0.2f%%     \r",
                      static_cast<double>((inputBytes - headerBytes) / 2 * 2) * 100.0 /
                          static_cast<double>(inputBytes - headerBytes + 44));
    }
    EXPECT_EQ(lastLine, expected);
}

// The default tone's 440 Hz on the left and 660 Hz on the right, each at
// least 40 dB above the other side's.
void expectEachToneOnItsOwnSide(const mp3_check::Decoded& decoded) {
    const double left440 = signal_fit::tonePower(decoded.samples, 2, 0, 440, 44100);
    const double left660 = signal_fit::tonePower(decoded.samples, 2, 0, 660, 44100);
    const double right440 = signal_fit::tonePower(decoded.samples, 2, 1, 440, 44100);
    const double right660 = signal_fit::tonePower(decoded.samples, 2, 1, 660, 44100);
    EXPECT_GT(10 * std::log10(left440 / left660), 40.0);
    EXPECT_GT(10 * std::log10(right660 / right440), 40.0);
}

constexpr std::size_t kCodecDelay = 1057;  // engine and decoder together

class MainJob : public ::testing::Test {
protected:
    // Writes the tone as take.wav, runs the program on it and returns the
    // MP3's path, or "" when the program failed.
    std::string convert(const tone_wav::Tone& tone) {
        if (!writeTake(tone)) return "";
        const ProgramRun run = runProgram(launchOnTake(), dir.root());
        expectRunReport(run, 44 + 2 * input.size());
        return run.exitStatus == 0 && run.terminatingSignal == 0 ? dir.path("take.wav.mp3") : "";
    }

    bool writeTake(const tone_wav::Tone& tone) {
        input = tone_wav::toneSamples(tone);
        return tone_wav::writeWav(dir.path("take.wav"), input, tone.channels, tone.sampleRate);
    }

    Launch launchOnTake() const {
        Launch launch;
        launch.executable = VORX_TEST_DEMO_PATH;
        launch.arguments = {"vorx_demo", "take.wav"};
        launch.workingDirectory = dir.root();
        // The library beside the program is found by its run path alone.
        launch.environment = {"PATH=/usr/bin:/bin"};
        passOnSanitizerSettings(launch.environment);
        return launch;
    }

    std::size_t inputSamples() const { return input.size() / 2; }

    library_runs::TempDir dir;
    std::vector<std::int16_t> input;
};

TEST_F(MainJob, MakesAWholeConstantBitrateStreamOfTheFixedFormat) {
    tone_wav::Tone tone;
    tone.seconds = 4.321;
    const std::string mp3 = convert(tone);
    ASSERT_FALSE(mp3.empty());

    const mp3_check::Decoded decoded = mp3_check::decodeFile(mp3, true);
    ASSERT_TRUE(decoded.opened);
    EXPECT_EQ(decoded.version, 0);  // MPEG-1
    EXPECT_EQ(decoded.layer, 3);
    EXPECT_EQ(decoded.sampleRate, 44100);
    EXPECT_EQ(decoded.channels, 2);
    EXPECT_EQ(decoded.mode, 1);     // joint stereo
    EXPECT_EQ(decoded.bitrate, 128);
    EXPECT_EQ(decoded.vbr, 0);      // constant
    EXPECT_EQ(decoded.errors, 0);

    // Every frame in the file decodes, the last one too, and the Info
    // header counts exactly what the file holds.
    const mp3_check::FileFrames frames = mp3_check::countFrames(mp3);
    const mp3_check::InfoHeader info = mp3_check::readInfoHeader(mp3);
    ASSERT_TRUE(info.present);
    EXPECT_EQ(frames.bytes, frames.fileBytes);
    EXPECT_EQ(decoded.frames, frames.frames - 1);
    EXPECT_EQ(info.frames, static_cast<std::uint32_t>(frames.frames - 1));
    EXPECT_EQ(info.bytes, frames.fileBytes);

    // The decoder takes the exact length from the Info header, before
    // decoding, and then gives exactly that many samples.
    EXPECT_EQ(decoded.length, static_cast<long long>(inputSamples()));
    EXPECT_EQ(decoded.samples.size() / 2, inputSamples());
    EXPECT_EQ(info.encoderDelay + inputSamples() + info.padding, info.frames * 1152U);
}

// CRC-16 as the Info tag's extension documents it (polynomial 0x8005,
// reflected, from 0), written here again to check the library's fields.
std::uint16_t documentedCrc16(const std::uint8_t* bytes, std::size_t count) {
    unsigned crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xA001U : crc >> 1;
    }
    return static_cast<std::uint16_t>(crc);
}

TEST_F(MainJob, TheInfoTagsChecksumsHoldSoStrictReadersKeepIt) {
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    ASSERT_EQ(documentedCrc16(check, sizeof check), 0xBB3D);
    tone_wav::Tone tone;
    tone.seconds = 6;  // three segments, whose checksums are joined
    const std::string mp3 = convert(tone);
    ASSERT_FALSE(mp3.empty());
    const std::vector<std::uint8_t> bytes = mp3_check::readFile(mp3);
    ASSERT_GT(bytes.size(), 417U);
    // Stereo MPEG-1: the tag's own checksum at 190 covers the bytes before
    // it; the music checksum at 188 covers every frame after the Info frame.
    EXPECT_EQ((bytes[190] << 8) | bytes[191], documentedCrc16(bytes.data(), 190));
    EXPECT_EQ((bytes[188] << 8) | bytes[189], documentedCrc16(bytes.data() + 417, bytes.size() - 417));
    // The music length is the whole stream's.
    const std::uint32_t musicLength = (std::uint32_t{bytes[184]} << 24) | (std::uint32_t{bytes[185]} << 16) |
                                      (std::uint32_t{bytes[186]} << 8) | bytes[187];
    EXPECT_EQ(musicLength, bytes.size());
}

TEST_F(MainJob, EachToneComesBackOnItsOwnSide) {
    tone_wav::Tone tone;  // 440 Hz left, 660 Hz right
    tone.seconds = 2;
    const std::string mp3 = convert(tone);
    ASSERT_FALSE(mp3.empty());
    const mp3_check::Decoded decoded = mp3_check::decodeFile(mp3, true);
    ASSERT_EQ(decoded.channels, 2);
    expectEachToneOnItsOwnSide(decoded);
}

struct ShapeCase {
    const char* label;
    tone_wav::HeaderShape shape;
};

class WavShape : public MainJob, public ::testing::WithParamInterface<ShapeCase> {};

// Files as other writers make them: the chunks before the data once made a
// click and, 2 bytes off the frame, swapped the sides; the chunks after it
// a burst of noise at the end.
TEST_P(WavShape, DecodesToTheSourcesLengthWithEachSideInPlace) {
    tone_wav::Tone tone;  // 440 Hz left, 660 Hz right
    tone.seconds = 2;
    input = tone_wav::toneSamples(tone);
    std::vector<std::uint8_t> sampleBytes;
    for (const std::int16_t value : input) {
        sampleBytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        sampleBytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
    }
    const tone_wav::HeaderShape& shape = GetParam().shape;
    ASSERT_TRUE(mp3_check::writeFile(dir.path("take.wav"), tone_wav::wavFileOf(shape, sampleBytes)));

    const ProgramRun run = runProgram(launchOnTake(), dir.root());
    const std::size_t headerBytes = tone_wav::wavHeaderOf(shape, sampleBytes.size()).size();
    expectRunReport(run, headerBytes + sampleBytes.size(), headerBytes);
    ASSERT_EQ(run.exitStatus, 0);

    const mp3_check::Decoded decoded = mp3_check::decodeFile(dir.path("take.wav.mp3"), true);
    ASSERT_EQ(decoded.channels, 2);
    EXPECT_EQ(decoded.length, static_cast<long long>(inputSamples()));
    EXPECT_EQ(decoded.samples.size() / 2, inputSamples());
    expectEachToneOnItsOwnSide(decoded);
    // Nothing of the header or the trailing chunks is heard: the tones
    // peak at half of full scale, and so does every decoded sample.
    float peak = 0;
    for (const float value : decoded.samples) peak = std::max(peak, std::fabs(value));
    EXPECT_LT(peak, 0.6f);
}

// 86 bytes more than the canonical header: 2 mod 4.
tone_wav::HeaderShape chunkedShape() {
    tone_wav::HeaderShape shape;
    shape.formatBytes = 18;
    shape.beforeData = {tone_wav::chunkOf("LIST", 66), tone_wav::chunkOf("bext", 1)};
    return shape;
}

tone_wav::HeaderShape trailingShape() {
    tone_wav::HeaderShape shape;
    shape.afterData = {tone_wav::chunkOf("LIST", 200), tone_wav::Chunk{"id3 ", std::vector<std::uint8_t>(300, 0x7F)}};
    return shape;
}

INSTANTIATE_TEST_SUITE_P(MainJob, WavShape,
                         ::testing::Values(ShapeCase{"ChunksBeforeTheData", chunkedShape()},
                                           ShapeCase{"ChunksAfterTheData", trailingShape()}),
                         CaseLabel());

struct LevelCase {
    const char* name;
    double amplitude;
};

class ToneLevel : public MainJob, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ToneLevel, ComesBackAtItsOwnLevelAndClean) {
    tone_wav::Tone tone;
    tone.leftHertz = tone.rightHertz = 1000;
    tone.amplitude = GetParam().amplitude;
    tone.seconds = 3;
    const std::string mp3 = convert(tone);
    ASSERT_FALSE(mp3.empty());

    // Every frame's samples, so the codec's own delay shows.
    const mp3_check::Decoded whole = mp3_check::decodeFile(mp3, false);
    ASSERT_EQ(whole.channels, 2);
    for (unsigned channel = 0; channel < 2; ++channel) {
        const signal_fit::Fit fit = signal_fit::fitChannel(input, 2, whole.samples, 2, channel, kCodecDelay, 2000);
        const double gainDb = 20 * std::log10(fit.gain);
        const std::string suffix = "_" + std::to_string(channel);
        RecordProperty("gain_db" + suffix, std::to_string(gainDb));
        RecordProperty("level_db" + suffix, std::to_string(fit.levelDb));
        RecordProperty("snr_db" + suffix, std::to_string(fit.snrDb));
        EXPECT_NEAR(gainDb, 0.0, 0.2);
        EXPECT_NEAR(fit.levelDb, 0.0, 0.2);
        EXPECT_GE(fit.snrDb, 60.0);
    }

    // Trimmed by the Info header, the same samples start at once.
    const mp3_check::Decoded trimmed = mp3_check::decodeFile(mp3, true);
    ASSERT_EQ(trimmed.samples.size(), input.size());
    for (std::size_t i = 0; i < trimmed.samples.size(); ++i) {
        ASSERT_EQ(trimmed.samples[i], whole.samples[i + 2 * kCodecDelay]) << "value " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(OneKilohertz, ToneLevel,
                         ::testing::Values(LevelCase{"HalfScale", 0.5}, LevelCase{"FullScale", 1.0}),
                         [](const ::testing::TestParamInfo<LevelCase>& param) { return std::string(param.param.name); });

TEST_F(MainJob, ShortInputsStillMakeWholeStreams) {
    for (const double seconds : {1.0 / 44100, 0.01, 1152.0 / 44100, 2304.0 / 44100}) {
        tone_wav::Tone tone;
        tone.seconds = seconds;
        const std::string mp3 = convert(tone);
        ASSERT_FALSE(mp3.empty());
        const mp3_check::Decoded decoded = mp3_check::decodeFile(mp3, true);
        const mp3_check::FileFrames frames = mp3_check::countFrames(mp3);
        EXPECT_EQ(decoded.errors, 0) << seconds;
        EXPECT_EQ(frames.bytes, frames.fileBytes) << seconds;
        EXPECT_EQ(decoded.frames, frames.frames - 1) << seconds;
        EXPECT_EQ(decoded.length, static_cast<long long>(inputSamples())) << seconds;
    }
}

// Started without standard input and output, the program must not let its
// files take their places: the banner and the progress lines would be
// written into the MP3. Long enough that the progress lines overflow
// standard output's buffer before the output file is closed.
TEST_F(MainJob, ClosedStandardStreamsLeaveAWholeTaggedFile) {
    tone_wav::Tone tone;
    tone.seconds = 30;
    ASSERT_TRUE(writeTake(tone));
    Launch launch = launchOnTake();
    launch.standardInput.kind = StreamConnection::Kind::closed;
    launch.standardOutput.kind = StreamConnection::Kind::closed;
    const ProgramRun run = runProgram(launch, dir.root());
    ASSERT_EQ(run.terminatingSignal, 0);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;

    const std::string mp3 = dir.path("take.wav.mp3");
    const mp3_check::FileFrames frames = mp3_check::countFrames(mp3);
    const mp3_check::Decoded decoded = mp3_check::decodeFile(mp3, true);
    EXPECT_EQ(frames.bytes, frames.fileBytes);
    EXPECT_EQ(mp3_check::readInfoHeader(mp3).bytes, frames.fileBytes);
    EXPECT_EQ(decoded.errors, 0);
    EXPECT_EQ(decoded.length, static_cast<long long>(inputSamples()));
}

// The tag writer is handed a FIFO when the output name is one: it refuses
// at once, and the run ends with every encoded byte delivered to the reader.
TEST_F(MainJob, AnOutputFifoGetsTheWholeStreamAndTheRunEnds) {
    tone_wav::Tone tone;
    tone.seconds = 2;
    const std::string tagged = convert(tone);
    ASSERT_FALSE(tagged.empty());
    const std::vector<std::uint8_t> reference = mp3_check::readFile(tagged);
    ASSERT_EQ(std::remove(tagged.c_str()), 0);
    ASSERT_EQ(::mkfifo(tagged.c_str(), 0644), 0);

    const std::unique_ptr<FifoPeer> reader = FifoPeer::reader(tagged);
    const ProgramRun run = runProgram(launchOnTake(), dir.root());
    const std::string received = reader->finish();
    const std::vector<std::uint8_t> delivered(received.begin(), received.end());

    ASSERT_EQ(run.terminatingSignal, 0);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    // All but the Info frame's contents, which only a file on disk gets.
    constexpr std::size_t kInfoFrameBytes = 417;
    ASSERT_EQ(delivered.size(), reference.size());
    EXPECT_TRUE(std::equal(delivered.begin() + kInfoFrameBytes, delivered.end(),
                           reference.begin() + kInfoFrameBytes));
    EXPECT_FALSE(std::equal(delivered.begin(), delivered.begin() + kInfoFrameBytes, reference.begin()));
}

// A converted file's MP3 depends on the file alone: not on the library's
// threads, nor on the conversion's (one processor gives it one thread),
// nor on the run, nor on the settings that libsoxr would take from the
// environment (another SIMD path, coefficients interpolated otherwise). Decoded, it holds the resampled length, each side's tone
// in place.
TEST_F(MainJob, AConvertedFileGivesTheSameBytesWhateverTheThreads) {
    tone_wav::Tone tone;  // 440 Hz left, 660 Hz right
    tone.seconds = 3.01;
    tone.sampleRate = 48000;
    ASSERT_TRUE(writeTake(tone));
    struct Variant {
        const char* label;
        const char* threads;  // VORX_ENC_THREADS, or null for the default
        bool oneProcessor;
        const char* setting = nullptr;  // NAME=value, or null for none
    };
    const Variant variants[] = {{"default", nullptr, false},
                                {"1 library thread", "1", false},
                                {"4 library threads", "4", false},
                                {"one processor", nullptr, true},
                                {"one processor, 4 library threads", "4", true},
                                {"libsoxr's plain engine", nullptr, false, "SOXR_USE_SIMD=0"},
                                {"libsoxr's interpolation", nullptr, false, "SOXR_COEF_INTERP=2"},
                                {"default again", nullptr, false}};
    std::vector<std::uint8_t> first;
    for (const Variant& variant : variants) {
        Launch launch = launchOnTake();
        if (variant.threads != nullptr) launch.environment.push_back(std::string("VORX_ENC_THREADS=") + variant.threads);
        if (variant.setting != nullptr) launch.environment.push_back(variant.setting);
        launch.oneProcessor = variant.oneProcessor;
        const ProgramRun run = runProgram(launch, dir.root());
        ASSERT_EQ(run.exitStatus, 0) << variant.label << ": " << run.standardError;
        EXPECT_NE(run.standardOutput.find("\nConverting 48000 Hz, 2 channels, 16-bit to 44100 Hz, 2 channels, 16-bit\n"
                                          "Done: "),
                  std::string::npos)
            << run.standardOutput;
        const std::vector<std::uint8_t> bytes = mp3_check::readFile(dir.path("take.wav.mp3"));
        if (first.empty()) first = bytes;
        EXPECT_TRUE(bytes == first) << variant.label;
    }
    const mp3_check::Decoded decoded = mp3_check::decodeFile(dir.path("take.wav.mp3"), true);
    ASSERT_EQ(decoded.channels, 2);
    const long long expected = std::llround(static_cast<double>(inputSamples()) * 44100.0 / 48000.0);
    EXPECT_NEAR(static_cast<double>(decoded.samples.size() / 2), static_cast<double>(expected), 1.0);
    expectEachToneOnItsOwnSide(decoded);
}

TEST_F(MainJob, AnInputWithoutSamplesMakesAnEmptyFile) {
    tone_wav::Tone tone;
    tone.seconds = 0;
    const std::string mp3 = convert(tone);
    ASSERT_FALSE(mp3.empty());
    EXPECT_TRUE(mp3_check::readFile(mp3).empty());
}

}  // namespace

namespace {

// scripts/demo as a user runs it, with the preset of these tests' own tree
// (the default one for a tree of no preset), but building in a directory
// of its own: rebuilding the tree the tests run from would change it under
// them. The script builds only the program, the library and the generator.
class DemoScript : public ::testing::Test {
protected:
    ProgramRun runDemo(const std::vector<std::string>& arguments) {
        const std::string preset = std::string(VORX_TEST_PRESET).empty() ? "default" : VORX_TEST_PRESET;
        Launch launch;
        launch.executable = "/bin/bash";
        launch.arguments = {"bash", VORX_TEST_SOURCE_DIR "/scripts/demo"};
        launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
        launch.workingDirectory = dir.root();
        launch.environment = {"VORX_PRESET=" + preset, "VORX_BUILD_DIR=" + dir.path("build")};
        for (const char* name : {"PATH", "HOME"}) {
            if (const char* value = std::getenv(name)) launch.environment.push_back(std::string(name) + "=" + value);
        }
        passOnSanitizerSettings(launch.environment);
        return runProgram(launch, dir.root());
    }
    library_runs::TempDir dir;
};

TEST_F(DemoScript, ConvertsAGivenFile) {
    tone_wav::Tone tone;
    tone.seconds = 1.5;
    const std::vector<std::int16_t> samples = tone_wav::toneSamples(tone);
    const std::string wav = dir.path("given.wav");
    ASSERT_TRUE(tone_wav::writeWav(wav, samples, 2, 44100));
    const ProgramRun run = runDemo({wav});
    ASSERT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
    const mp3_check::Decoded decoded = mp3_check::decodeFile(wav + ".mp3", true);
    EXPECT_EQ(decoded.errors, 0);
    EXPECT_EQ(decoded.length, static_cast<long long>(samples.size() / 2));
    EXPECT_NE(run.standardOutput.find("\nMP3 written to " + wav + ".mp3\n"), std::string::npos)
        << run.standardOutput;
}

TEST_F(DemoScript, ConvertsItsOwnSampleWithoutAnArgument) {
    const ProgramRun run = runDemo({});
    ASSERT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
    const std::string sample = dir.path("build/demo/sample.wav");
    EXPECT_NE(run.standardOutput.find("Sample written to " + sample + "\n"), std::string::npos)
        << run.standardOutput;
    const std::string mp3 = sample + ".mp3";
    const mp3_check::Decoded decoded = mp3_check::decodeFile(mp3, true);
    ASSERT_TRUE(decoded.opened);
    EXPECT_EQ(decoded.errors, 0);
    EXPECT_EQ(decoded.channels, 2);
    EXPECT_GT(decoded.length, 44100 * 2);
    EXPECT_GT(signal_fit::tonePower(decoded.samples, 2, 0, 440, 44100),
              100 * signal_fit::tonePower(decoded.samples, 2, 0, 660, 44100));
    EXPECT_GT(signal_fit::tonePower(decoded.samples, 2, 1, 660, 44100),
              100 * signal_fit::tonePower(decoded.samples, 2, 1, 440, 44100));
}

}  // namespace
