// What the program takes: every header shape that writers produce reaches
// the library as exactly its data chunk's samples, in order, from a file
// and from a FIFO; every other input is refused after the banner, before
// the output is created or emptied, with its message and no further call.

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "encoded_bytes.h"
#include "expected_encoding.h"
#include "fifo_peer.h"
#include "program_fixture.h"
#include "tone_wav.h"

namespace {

using tone_wav::chunkOf;
using tone_wav::HeaderShape;

enum class Source { file, fifo };

struct SourceName {
    const char* label;
    Source source;
};
constexpr SourceName kSources[] = {{"FromAFile", Source::file}, {"FromAFifo", Source::fifo}};

// Both tables take their input from either source.
class WavInputTest : public ProgramTest {
protected:
    // take.wav holding the bytes: a file, or a FIFO whose writer the caller
    // finishes after the run (null for a file).
    std::unique_ptr<FifoPeer> offerInput(Source source, const std::string& bytes) {
        if (source == Source::fifo) return FifoPeer::writer(makeFifo("take.wav"), bytes);
        writeInput("take.wav", bytes);
        return nullptr;
    }
};

struct ShapeCase {
    std::string label;
    HeaderShape shape;
    bool readsToTheEnd;  // the data size is not to be trusted: every byte after the header is a sample
    Source source;
};

HeaderShape withChunks(std::vector<tone_wav::Chunk> before, std::vector<tone_wav::Chunk> after = {}) {
    HeaderShape shape;
    shape.beforeData = std::move(before);
    shape.afterData = std::move(after);
    return shape;
}

HeaderShape withDataSize(std::uint32_t field) {
    HeaderShape shape;
    shape.dataSizeGiven = true;
    shape.dataSizeField = field;
    return shape;
}

HeaderShape withFormat(std::uint16_t tag, std::uint32_t bytes) {
    HeaderShape shape;
    shape.formatTag = tag;
    shape.formatBytes = bytes;
    return shape;
}

HeaderShape rf64(const char* id) {
    HeaderShape shape;
    shape.riffId = id;
    shape.afterData = {chunkOf("LIST", 40)};
    return shape;
}

std::vector<ShapeCase> shapeCases() {
    const std::tuple<const char*, HeaderShape, bool> shapes[] = {
        {"Canonical", {}, false},
        {"ListAndFactBeforeData", withChunks({chunkOf("LIST", 26), chunkOf("fact", 4)}), false},
        // 22 bytes more than the canonical header: 2 mod 4, which swapped
        // left and right when 44 bytes were skipped.
        {"OddChunkAndItsPadByte", withChunks({chunkOf("fact", 4), chunkOf("bext", 1)}), false},
        {"FormatOf18Bytes", withFormat(1, 18), false},
        {"ExtensibleFormat", withFormat(0xFFFE, 40), false},
        {"ChunksAfterData", withChunks({}, {chunkOf("LIST", 90), chunkOf("id3 ", 129)}), false},
        {"StreamedDataSizeZero", withDataSize(0), true},
        {"StreamedDataSizeAllOnes", withDataSize(0xFFFFFFFF), true},
        {"DataSizePastTheEnd", withDataSize(100000), true},
        {"Rf64WithAChunkAfterData", rf64("RF64"), false},
        {"Bw64WithAChunkAfterData", rf64("BW64"), false},
    };
    std::vector<ShapeCase> cases;
    for (const auto& [name, shape, toEnd] : shapes) {
        for (const SourceName& source : kSources) {
            cases.push_back({std::string(name) + source.label, shape, toEnd, source.source});
        }
    }
    return cases;
}

class AcceptedShapeTest : public WavInputTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(AcceptedShapeTest, HandsExactlyTheDataChunkToTheLibrary) {
    const ShapeCase& param = GetParam();
    useFullLibrary("samplesPerChunk=10\nchunkBytes=4\nflushBytes=3");
    // An odd count: the data chunk's pad byte follows it.
    ShapedInput input = wavInputOf(param.shape, 2 * 95 + 1);
    if (param.readsToTheEnd) input.dataLength = input.bytes.size() - input.dataOffset;
    const std::unique_ptr<FifoPeer> writer = offerInput(param.source, input.bytes);
    writeWorkFile("take.wav.mp3", "an earlier run's output");

    const ProgramRun result = run({"take.wav"});
    if (writer) writer->finish();
    const ExpectedEncoding expected = expectEncoding(input.bytes, plan(), input.dataOffset, input.dataLength);

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    // Only a file has a length; its last line is as close to 100 % as a
    // canonical file's, whatever follows the data.
    EXPECT_EQ(result.standardOutput, kDefaultBanner + (param.source == Source::file ? expected.progress : ""));
    const std::vector<LoggedCall> encodes = callsNamed(loggedCalls(), "beEncodeChunk");
    ASSERT_EQ(encodes.size(), expected.chunkSamples.size());
    for (std::size_t i = 0; i < encodes.size(); ++i) {
        EXPECT_EQ(encodes[i]["samples"], std::to_string(expected.chunkSamples[i])) << "chunk " << i + 1;
        EXPECT_EQ(encodes[i]["checksum"], expected.chunkChecksums[i]) << "chunk " << i + 1;
    }
    EXPECT_EQ(readWorkFile("take.wav.mp3"), expected.encodedBytes + fake_encoder::infoTagTrailer(plan().handle));
}

INSTANTIATE_TEST_SUITE_P(WavInput, AcceptedShapeTest, ::testing::ValuesIn(shapeCases()), CaseLabel());

struct RefusalCase {
    std::string label;
    std::string input;
    std::string message;
    Source source;
};

std::string fileOf(const HeaderShape& shape, std::size_t sampleBytes = 400) {
    return wavInputOf(shape, sampleBytes).bytes;
}

std::vector<RefusalCase> refusalCases() {
    const std::string notWav = "Not a WAV file take.wav: no RIFF/WAVE header";
    HeaderShape blockAlign6;
    blockAlign6.blockAlign = 6;
    HeaderShape adpcmPastItsBlock = tone_wav::formatShape(22050, 1, 4, 0x11);
    adpcmPastItsBlock.blockAlign = 256;
    adpcmPastItsBlock.formatBytes = 20;
    adpcmPastItsBlock.formatExtension = {1017 & 0xFF, 1017 >> 8};
    HeaderShape noData;
    noData.withData = false;
    HeaderShape formatAfterData;
    formatAfterData.formatAfterData = true;
    const std::pair<const char*, std::pair<std::string, std::string>> inputs[] = {
        {"EmptyInput", {"", notWav}},
        {"OneByte", {"R", notWav}},
        {"TwoBytes", {"RI", notWav}},
        {"ShorterThanTheHeader", {wavInput(0).substr(0, 43), "Damaged WAV file take.wav: the header is cut short"}},
        {"NoHeaderAtAll", {inputOfSize(1001), notWav}},
        {"TextFile", {"Take 3, the good one.\nUse the second half.\n", notWav}},
        {"Mp3", {std::string("\xFF\xFB\x90\x64", 4) + inputOfSize(413), notWav}},
        // What the program does not convert, and fields that disagree.
        {"Mp3Payload", {fileOf(tone_wav::formatShape(44100, 2, 0, 0x0055)),
                        "Unsupported WAV file take.wav: 44100 Hz, 2 channels, format tag 0x0055; takes PCM, float, "
                        "mu-law, A-law and the ADPCM of format tags 0x0002 and 0x0011"}},
        {"NineChannels", {fileOf(tone_wav::formatShape(48000, 9, 24)),
                          "Unsupported WAV file take.wav: 48000 Hz, 9 channels, 24-bit; takes 1 to 8 channels"}},
        {"RateOf500", {fileOf(tone_wav::formatShape(500, 1, 8)),
                       "Unsupported WAV file take.wav: 500 Hz, 1 channel, 8-bit; takes 1000 to 384000 Hz"}},
        {"BlockAlignOf6", {fileOf(blockAlign6), "Damaged WAV file take.wav: 44100 Hz, 2 channels, 16-bit, block align "
                                                "6; needs 4"}},
        {"AdpcmSamplesPerBlockPastTheBlock",
         {fileOf(adpcmPastItsBlock), "Damaged WAV file take.wav: 22050 Hz, 1 channel, 4-bit ADPCM of format tag "
                                     "0x0011, 1017 samples per block; a block of 256 bytes holds 505"}},
        {"NoDataChunk", {fileOf(noData), "Damaged WAV file take.wav: no data chunk"}},
        {"FormatAfterData", {fileOf(formatAfterData), "Damaged WAV file take.wav: no fmt chunk before the data"}},
        {"CutInAChunkBeforeData", {fileOf(withChunks({chunkOf("LIST", 500)})).substr(0, 300),
                                   "Damaged WAV file take.wav: the header is cut short"}},
    };
    std::vector<RefusalCase> cases;
    for (const auto& [name, input] : inputs) {
        for (const SourceName& source : kSources) {
            cases.push_back({std::string(name) + source.label, input.first, input.second, source.source});
        }
    }
    return cases;
}

class RefusalTest : public WavInputTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, SaysWhyAndLeavesTheOutputAsItWas) {
    const RefusalCase& param = GetParam();
    useFullLibrary();
    const std::unique_ptr<FifoPeer> writer = offerInput(param.source, param.input);
    writeInput("take.wav.mp3", "an earlier run's output");

    const ProgramRun result = run({"take.wav"});
    if (writer) writer->finish();

    ASSERT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, param.message);
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
    EXPECT_EQ(readWorkFile("take.wav.mp3"), "an earlier run's output");
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav", "take.wav.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(WavInputFaults, RefusalTest, ::testing::ValuesIn(refusalCases()), CaseLabel());

using WavInputFaults = ProgramTest;

// A file of /proc reports a length of 0 and still has bytes: they are read
// (here the program's own argument vector), and are no WAV header.
TEST_F(WavInputFaults, AFileThatReportsNoLengthIsReadAndRefused) {
    useFullLibrary();
    fs::create_symlink("/proc/self/cmdline", workDir_ / "take.wav");

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Not a WAV file take.wav: no RIFF/WAVE header");
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav -> /proc/self/cmdline"}));
}

// Another program cuts the input short while the run reads it: the samples
// that were there at the start are not all there, which is a read error,
// not the end of a complete run. The stdio buffer reads 128 KiB ahead, so
// the cut lies well past it.
TEST_F(WavInputFaults, AnInputCutShortDuringTheRunIsAReadError) {
    const std::string input = wavInput(1000000);
    writeWorkFile("take.wav", input);
    useFullLibrary("samplesPerChunk=1000\nchunkBytes=4\ncutAtChunk=2\ncutTo=300000\ncutFile=" +
                   (workDir_ / "take.wav").string());

    const ProgramRun result = run({"take.wav"});

    ASSERT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error reading take.wav");
    // Every whole chunk that was still there, and no tag.
    const std::size_t wholeChunks = (300000 - 44) / 2000;
    EXPECT_EQ(callNames(loggedCalls()), initThen(chunks(wholeChunks)));
    EXPECT_EQ(readWorkFile("take.wav.mp3").size(), 4 * wholeChunks);
}

}  // namespace
