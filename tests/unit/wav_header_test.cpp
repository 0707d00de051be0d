// The WAV header reader over bytes in memory: the header shapes that
// writers produce, made by the project's one writer, each with the data
// offset and length it must yield or the refusal it must get; and the
// header bytes of real files that other programs wrote, so that a
// misreading shared by our writer and our reader cannot pass.

#include "wav_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "case_label.h"
#include "tone_wav.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tone_wav::chunkOf;
using tone_wav::HeaderShape;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// An input in memory that is read once, front to back; it counts what
// the reader takes, so a case can tell where the reader left it.
struct MemoryInput {
    Bytes bytes;
    std::size_t position = 0;
};

WavByteSource sourceOver(MemoryInput& input) {
    WavByteSource source;
    source.read = [&input](std::uint8_t* into, std::size_t count) {
        const std::size_t got = std::min(count, input.bytes.size() - input.position);
        if (got > 0) std::memcpy(into, input.bytes.data() + input.position, got);
        input.position += got;
        return got;
    };
    source.skip = [&input](std::uint64_t count) {
        if (count > input.bytes.size() - input.position) return false;
        input.position += static_cast<std::size_t>(count);
        return true;
    };
    return source;
}

Bytes sampleBytes(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

HeaderShape withChunksBeforeData(std::vector<tone_wav::Chunk> chunks) {
    HeaderShape shape;
    shape.beforeData = std::move(chunks);
    return shape;
}

HeaderShape withChunksAfterData(std::vector<tone_wav::Chunk> chunks) {
    HeaderShape shape;
    shape.afterData = std::move(chunks);
    return shape;
}

HeaderShape withFormatBytes(std::uint32_t bytes, std::uint16_t tag = 1) {
    HeaderShape shape;
    shape.formatBytes = bytes;
    shape.formatTag = tag;
    return shape;
}

HeaderShape withDataSizeField(std::uint32_t field, HeaderShape shape = {}) {
    shape.dataSizeGiven = true;
    shape.dataSizeField = field;
    return shape;
}

HeaderShape rf64(const char* id, std::vector<tone_wav::Chunk> after = {}) {
    HeaderShape shape;
    shape.riffId = id;
    shape.afterData = std::move(after);
    return shape;
}

struct AcceptedCase {
    const char* label;
    HeaderShape shape;
    std::size_t dataBytes;
    std::uint64_t dataOffset;
    std::uint64_t dataLength;            // with the file's length known
    std::uint64_t dataLengthUnmeasured;  // read from a pipe: no length known
};

class AcceptedHeaderTest : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedHeaderTest, FindsTheDataChunkAndStopsAtItsFirstSample) {
    const AcceptedCase& param = GetParam();
    const Bytes file = tone_wav::wavFileOf(param.shape, sampleBytes(param.dataBytes));
    for (const bool measured : {true, false}) {
        MemoryInput input{file};
        const WavLayout layout = readWavHeader(sourceOver(input), measured ? file.size() : kNoLength);
        ASSERT_EQ(layout.verdict, WavVerdict::accepted) << wavRefusalMessage(layout, "take.wav");
        EXPECT_EQ(layout.dataOffset, param.dataOffset) << (measured ? "measured" : "unmeasured");
        EXPECT_EQ(layout.dataLength, measured ? param.dataLength : param.dataLengthUnmeasured)
            << (measured ? "measured" : "unmeasured");
        EXPECT_EQ(input.position, param.dataOffset) << "left elsewhere than at the first sample";
        EXPECT_EQ(wavRefusalMessage(layout, "take.wav"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    WavHeader, AcceptedHeaderTest,
    ::testing::Values(
        AcceptedCase{"Canonical", {}, 400, 44, 400, 400},
        AcceptedCase{"CanonicalWithoutSamples", {}, 0, 44, 0, kNoLength},
        AcceptedCase{"ListInfoBeforeData", withChunksBeforeData({chunkOf("LIST", 26)}), 400, 78, 400, 400},
        AcceptedCase{"OddChunkAndItsPadByte", withChunksBeforeData({chunkOf("JUNK", 5)}), 400, 58, 400, 400},
        // Two extra bytes: the length that swapped left and right when 44 were skipped.
        AcceptedCase{"FactAndAnOddChunk", withChunksBeforeData({chunkOf("fact", 4), chunkOf("bext", 1)}), 400, 66,
                     400, 400},
        AcceptedCase{"ChunkBeforeTheFormat",
                     [] {
                         HeaderShape shape;
                         shape.beforeFormat = {chunkOf("JUNK", 28)};
                         return shape;
                     }(),
                     400, 80, 400, 400},
        AcceptedCase{"FormatOf18Bytes", withFormatBytes(18), 400, 46, 400, 400},
        AcceptedCase{"ExtensibleFormatOf40Bytes", withFormatBytes(40, 0xFFFE), 400, 68, 400, 400},
        AcceptedCase{"ExtensibleWithNoValidBitsGiven",
                     [] {
                         HeaderShape shape = withFormatBytes(40, 0xFFFE);
                         shape.validBits = 0;
                         return shape;
                     }(),
                     400, 68, 400, 400},
        AcceptedCase{"FormatWithExtraBytes", withFormatBytes(22), 400, 50, 400, 400},
        AcceptedCase{"ChunksAfterData", withChunksAfterData({chunkOf("LIST", 90), chunkOf("id3 ", 128)}), 400, 44,
                     400, 400},
        AcceptedCase{"OddDataAndItsPadByteBeforeAChunk", withChunksAfterData({chunkOf("LIST", 20)}), 401, 44, 401,
                     401},
        // Streamed: the size left unset reads to the end of the file.
        AcceptedCase{"StreamedDataSizeZero", withDataSizeField(0), 400, 44, 400, kNoLength},
        AcceptedCase{"StreamedDataSizeAllOnes", withDataSizeField(0xFFFFFFFF), 400, 44, 400, kNoLength},
        // A recording cut short: the size runs past the end of the file.
        AcceptedCase{"DataSizePastTheEnd", withDataSizeField(4000), 400, 44, 400, 4000},
        AcceptedCase{"Rf64", rf64("RF64"), 400, 80, 400, 400},
        AcceptedCase{"Bw64WithAChunkAfterData", rf64("BW64", {chunkOf("axml", 30)}), 400, 80, 400, 400}),
    CaseLabel());

// A plain RIFF file of 4 GiB and more cannot say how long its data is:
// whatever its 32-bit field holds, wrapped or clamped, the data runs to the
// end. Only the header is in memory; the length is the file's on disk.
TEST(WavHeader, PlainRiffOf4GiBAndMoreReadsToTheEnd) {
    const std::uint64_t inputLength = 5 * kGiB;
    for (const std::uint32_t field : {static_cast<std::uint32_t>(inputLength - 44), 0xFFFFFFFFu, 0xFFFFFFFEu}) {
        MemoryInput input{tone_wav::wavHeaderOf(withDataSizeField(field), 0)};
        const WavLayout layout = readWavHeader(sourceOver(input), inputLength);
        ASSERT_EQ(layout.verdict, WavVerdict::accepted) << field;
        EXPECT_EQ(layout.dataLength, inputLength - 44) << field;
    }
    // Below 4 GiB the declared size holds, and a chunk after the data stays out.
    MemoryInput input{tone_wav::wavHeaderOf(withDataSizeField(3 * 1000), 0)};
    EXPECT_EQ(readWavHeader(sourceOver(input), 4 * kGiB - 1).dataLength, 3000u);
}

// RF64 gives the true size in ds64, so its data may end before a trailing
// chunk even past 4 GiB.
TEST(WavHeader, Rf64TakesItsDataSizeFromDs64) {
    const std::uint64_t dataBytes = 5 * kGiB;
    const Bytes header = tone_wav::wavHeaderOf(rf64("RF64"), dataBytes);
    MemoryInput input{header};
    const WavLayout layout = readWavHeader(sourceOver(input), header.size() + dataBytes + 1000);
    ASSERT_EQ(layout.verdict, WavVerdict::accepted);
    EXPECT_EQ(layout.dataOffset, 80u);
    EXPECT_EQ(layout.dataLength, dataBytes);
}

struct RefusedCase {
    const char* label;
    Bytes file;
    std::string message;  // for the input name take.wav
};

Bytes text(const std::string& characters) { return Bytes(characters.begin(), characters.end()); }

Bytes fileOf(const HeaderShape& shape, std::size_t dataBytes = 400) {
    return tone_wav::wavFileOf(shape, sampleBytes(dataBytes));
}

Bytes cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

HeaderShape extensible(std::uint16_t subFormatTag, unsigned bits = 16) {
    HeaderShape shape = withFormatBytes(40, 0xFFFE);
    shape.subFormatTag = subFormatTag;
    shape.bitsPerSample = bits;
    return shape;
}

const std::string kNeeds = "; needs 44100 Hz, 2 channels, 16-bit PCM";

std::vector<RefusedCase> refusedCases() {
    HeaderShape noFormat;
    noFormat.withFormat = false;
    HeaderShape formatAfterData;
    formatAfterData.formatAfterData = true;
    HeaderShape noData;
    noData.withData = false;
    HeaderShape otherFamily = extensible(1);
    otherFamily.subFormatOfAnotherFamily = true;
    HeaderShape validBits = extensible(1);
    validBits.validBits = 20;
    HeaderShape blockAlign;
    blockAlign.blockAlign = 6;
    HeaderShape riff;
    riff.riffId = "RIFX";
    HeaderShape avi;
    avi.waveId = "AVI ";
    return {
        {"Empty", {}, "Not a WAV file take.wav: no RIFF/WAVE header"},
        {"ShorterThanTheRiffHeader", text("RIFF\x24\x00\x00"), "Not a WAV file take.wav: no RIFF/WAVE header"},
        {"TextFile", text("These are the notes of the take.\n"), "Not a WAV file take.wav: no RIFF/WAVE header"},
        {"Mp3", {0xFF, 0xFB, 0x90, 0x64, 0x00, 0x0F, 0xF0, 0x00, 0x00, 0x69, 0x00, 0x00, 0x00, 0x08},
         "Not a WAV file take.wav: no RIFF/WAVE header"},
        {"Mp3WithATag", text("ID3\x04\x00\x00\x00\x00\x00\x23TIT2"), "Not a WAV file take.wav: no RIFF/WAVE header"},
        {"BigEndianRifx", fileOf(riff), "Not a WAV file take.wav: no RIFF/WAVE header"},
        {"RiffOfAnotherKind", fileOf(avi), "Not a WAV file take.wav: no RIFF/WAVE header"},
        {"CutInTheFormat", cut(fileOf({}), 20), "Damaged WAV file take.wav: the header is cut short"},
        {"CutInTheDataChunkHeader", cut(fileOf({}), 40), "Damaged WAV file take.wav: the header is cut short"},
        {"CutInAChunkBeforeData", cut(fileOf(withChunksBeforeData({chunkOf("LIST", 300)})), 100),
         "Damaged WAV file take.wav: the header is cut short"},
        {"EndsAfterTheFormat", cut(fileOf({}), 36), "Damaged WAV file take.wav: no data chunk"},
        {"NoDataChunk", fileOf(noData), "Damaged WAV file take.wav: no data chunk"},
        {"NoFormatChunk", fileOf(noFormat), "Damaged WAV file take.wav: no fmt chunk before the data"},
        {"FormatAfterData", fileOf(formatAfterData), "Damaged WAV file take.wav: no fmt chunk before the data"},
        {"OnlyTheRiffHeader", cut(fileOf({}), 12), "Damaged WAV file take.wav: no fmt chunk before the data"},
        {"FormatOf14Bytes", fileOf(withFormatBytes(14)), "Damaged WAV file take.wav: a fmt chunk of 14 bytes, needs 16"},
        {"ExtensibleFormatOf18Bytes", fileOf(withFormatBytes(18, 0xFFFE)),
         "Damaged WAV file take.wav: a fmt chunk of 18 bytes, needs 40"},
        {"At48000", fileOf(tone_wav::formatShape(48000, 2, 16)), "Unsupported WAV file take.wav: 48000 Hz, 2 channels, 16-bit" + kNeeds},
        {"MonoAt44100", fileOf(tone_wav::formatShape(44100, 1, 16)), "Unsupported WAV file take.wav: 44100 Hz, 1 channel, 16-bit" + kNeeds},
        {"SpeechAt8000", fileOf(tone_wav::formatShape(8000, 1, 16)), "Unsupported WAV file take.wav: 8000 Hz, 1 channel, 16-bit" + kNeeds},
        {"SixChannels", fileOf(tone_wav::formatShape(44100, 6, 16)), "Unsupported WAV file take.wav: 44100 Hz, 6 channels, 16-bit" + kNeeds},
        {"EightBit", fileOf(tone_wav::formatShape(44100, 2, 8)), "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 8-bit" + kNeeds},
        {"TwentyFourBit", fileOf(tone_wav::formatShape(48000, 1, 24)), "Unsupported WAV file take.wav: 48000 Hz, 1 channel, 24-bit" + kNeeds},
        {"ThirtyTwoBit", fileOf(tone_wav::formatShape(44100, 2, 32)), "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 32-bit" + kNeeds},
        {"Float", fileOf(tone_wav::formatShape(44100, 2, 32, 3)),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 32-bit float" + kNeeds},
        {"AdpcmTag", fileOf(tone_wav::formatShape(44100, 2, 4, 0x11)),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 4-bit, format tag 0x0011" + kNeeds},
        {"ExtensibleFloat", fileOf(extensible(3, 32)),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 32-bit float" + kNeeds},
        {"ExtensibleTwentyFourBit", fileOf(extensible(1, 24)),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 24-bit" + kNeeds},
        {"ExtensibleOfAnotherFamily", fileOf(otherFamily),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 16-bit, extensible format of another kind" + kNeeds},
        {"ExtensibleWith20ValidBits", fileOf(validBits),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 16-bit, 20 valid bits" + kNeeds},
        {"BlockAlignOf6", fileOf(blockAlign),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 16-bit, block align 6" + kNeeds},
        // The format is the clearer reason even where the rest is missing.
        {"MonoWithoutData", cut(fileOf(tone_wav::formatShape(44100, 1, 16)), 36),
         "Unsupported WAV file take.wav: 44100 Hz, 1 channel, 16-bit" + kNeeds},
    };
}

class RefusedHeaderTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedHeaderTest, SaysWhatWasFoundAndWhatIsNeeded) {
    const RefusedCase& param = GetParam();
    for (const bool measured : {true, false}) {
        MemoryInput input{param.file};
        const WavLayout layout = readWavHeader(sourceOver(input), measured ? param.file.size() : kNoLength);
        EXPECT_NE(layout.verdict, WavVerdict::accepted);
        EXPECT_EQ(wavRefusalMessage(layout, "take.wav"), param.message) << (measured ? "measured" : "unmeasured");
    }
}

INSTANTIATE_TEST_SUITE_P(WavHeader, RefusedHeaderTest, ::testing::ValuesIn(refusedCases()), CaseLabel());

// The header bytes of real files (their samples cut off) and the length of
// the whole file; what the reader must find in each.
struct RealHeaderCase {
    const char* label;
    Bytes header;
    std::uint64_t fileLength;
    std::uint64_t dataOffset;
    std::uint64_t dataLength;
    std::string message;
};

class RealHeaderTest : public ::testing::TestWithParam<RealHeaderCase> {};

TEST_P(RealHeaderTest, ReadsWhatItsWriterMeant) {
    const RealHeaderCase& param = GetParam();
    MemoryInput input{param.header};
    const WavLayout layout = readWavHeader(sourceOver(input), param.fileLength);
    EXPECT_EQ(layout.dataOffset, param.dataOffset);
    EXPECT_EQ(layout.dataLength, param.dataLength);
    EXPECT_EQ(wavRefusalMessage(layout, "x.wav"), param.message);
}

// The RF64 header of a 6 GiB stereo 16-bit recording with a chunk after
// its data, written byte by byte from the published layout of ds64 (RIFF
// size, data size, sample count, each 64-bit little-endian, then a table
// length), not by our writer.
const Bytes kRf64Header = {
    'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E',                         //
    'd', 's', '6', '4', 28, 0, 0, 0,                                                        //
    0x4A, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00,                                         // RIFF size
    0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00,                                         // data size
    0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00,                                         // samples
    0, 0, 0, 0,                                                                             // table
    'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0, 4, 0, 16, 0,  //
    'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF};

INSTANTIATE_TEST_SUITE_P(
    WavHeader, RealHeaderTest,
    ::testing::Values(
        // pidgin-data, sounds/purple/send.wav: GoldWave's canonical header, its
        // LIST chunk after the data.
        RealHeaderCase{"GoldWaveWithListAfterData",
                       {0x52, 0x49, 0x46, 0x46, 0x58, 0xe0, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
                        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x22, 0x56, 0x00, 0x00, 0x88, 0x58,
                        0x01, 0x00, 0x04, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0xcc, 0xdf, 0x00, 0x00},
                       57440, 44, 57292,
                       "Unsupported WAV file x.wav: 22050 Hz, 2 channels, 16-bit" + kNeeds},
        // flite 2.2, "Hello" as speech.
        RealHeaderCase{"FliteSpeech",
                       {0x52, 0x49, 0x46, 0x46, 0x70, 0x32, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
                        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x80, 0x3e,
                        0x00, 0x00, 0x02, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x4c, 0x32, 0x00, 0x00},
                       12920, 44, 12876, "Unsupported WAV file x.wav: 8000 Hz, 1 channel, 16-bit" + kNeeds},
        // python3-scipy's test data, test-44100Hz-2ch-32bit-float-le.wav: an
        // 18-byte fmt chunk and a fact chunk.
        RealHeaderCase{"FloatWith18ByteFormatAndFact",
                       {0x52, 0x49, 0x46, 0x46, 0xfa, 0x0d, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
                        0x20, 0x12, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x44, 0xac, 0x00, 0x00, 0x20, 0x62,
                        0x05, 0x00, 0x08, 0x00, 0x20, 0x00, 0x00, 0x00, 0x66, 0x61, 0x63, 0x74, 0x04, 0x00, 0x00,
                        0x00, 0xb9, 0x01, 0x00, 0x00, 0x64, 0x61, 0x74, 0x61, 0xc8, 0x0d, 0x00, 0x00},
                       3586, 58, 3528, "Unsupported WAV file x.wav: 44100 Hz, 2 channels, 32-bit float" + kNeeds},
        // The same, test-48000Hz-2ch-64bit-float-le-wavex.wav: extensible with
        // the float GUID, then fact and PEAK.
        RealHeaderCase{
            "ExtensibleFloatWithFactAndPeak",
            {0x52, 0x49, 0x46, 0x46, 0x68, 0x1e, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74, 0x20, 0x28,
             0x00, 0x00, 0x00, 0xfe, 0xff, 0x02, 0x00, 0x80, 0xbb, 0x00, 0x00, 0x00, 0xb8, 0x0b, 0x00, 0x10, 0x00,
             0x40, 0x00, 0x16, 0x00, 0x40, 0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
             0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71, 0x66, 0x61, 0x63, 0x74, 0x04, 0x00, 0x00, 0x00,
             0xe0, 0x01, 0x00, 0x00, 0x50, 0x45, 0x41, 0x4b, 0x18, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xd5,
             0x9f, 0x1e, 0x56, 0xcd, 0xcc, 0x4c, 0x3f, 0x2c, 0x01, 0x00, 0x00, 0xcd, 0xcc, 0x4c, 0x3f, 0x2c, 0x01,
             0x00, 0x00, 0x64, 0x61, 0x74, 0x61, 0x00, 0x1e, 0x00, 0x00},
            7792, 112, 7680, "Unsupported WAV file x.wav: 48000 Hz, 2 channels, 64-bit float" + kNeeds},
        // The same, test-44100Hz-le-1ch-4bytes-early-eof.wav: extensible with
        // the PCM GUID, the file cut off long before its declared data end.
        RealHeaderCase{
            "ExtensiblePcmCutShort",
            {0x52, 0x49, 0x46, 0x46, 0x24, 0x45, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74, 0x20, 0x28,
             0x00, 0x00, 0x00, 0xfe, 0xff, 0x01, 0x00, 0x44, 0xac, 0x00, 0x00, 0x10, 0xb1, 0x02, 0x00, 0x04, 0x00,
             0x20, 0x00, 0x16, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
             0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71, 0x66, 0x61, 0x63, 0x74, 0x04, 0x00, 0x00, 0x00,
             0x3a, 0x11, 0x00, 0x00, 0x64, 0x61, 0x74, 0x61, 0xe8, 0x44, 0x00, 0x00},
            1024, 80, 1024 - 80, "Unsupported WAV file x.wav: 44100 Hz, 1 channel, 32-bit" + kNeeds},
        RealHeaderCase{"Rf64OfSixGiBWithATrailingChunk", kRf64Header, 80 + (std::uint64_t{6} << 30) + 1000, 80,
                       std::uint64_t{6} << 30, ""}),
    CaseLabel());

}  // namespace
