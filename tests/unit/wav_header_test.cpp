// The WAV header reader over bytes in memory: the header shapes that
// writers produce, made by the project's one writer, each with the data
// offset and length it must yield or the refusal it must get; and the
// header bytes of real files that other programs wrote, so that a
// misreading shared by our writer and our reader cannot pass.

#include "wav_header.h"

#include <gtest/gtest.h>

#include "sample_decoder.h"
#include "sample_format.h"

#include <algorithm>
#include <cmath>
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

// Sixty-four bits wide, so products such as 5 * kGiB (5368709120) are formed without wrapping at
// 32 bits. The cases around the 4 GiB boundary depend on that.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// An input in memory that is read once, front to back; it counts what
// the reader takes, so a case can tell where the reader left it.
struct MemoryInput {
    // The input keeps its own copy of the bytes, so a case can read the same file again by
    // building a new MemoryInput from it.
    Bytes bytes;
    // Stays at or below bytes.size(). Both callbacks of sourceOver() subtract it from the size in
    // unsigned arithmetic, which would wrap to a huge count if it ever went past the end.
    std::size_t position = 0;
};

// Both callbacks hold a reference to the input, not a copy: the input must outlive the source, and
// the position they advance is the one a case inspects after the reader returns. There is no
// callback to go back, so the reader has to settle everything in one forward pass.
WavByteSource sourceOver(MemoryInput& input) {
    WavByteSource source;
    source.read = [&input](std::uint8_t* into, std::size_t count) {
        // Near the end the request is met in part: with 44 bytes and position 40, asking for 8
        // gives 4, and asking again gives 0. That is how a header cut short shows itself to the
        // reader.
        const std::size_t got = std::min(count, input.bytes.size() - input.position);
        // At the end of an empty vector data() may be null, and memcpy may not be given a null
        // pointer even for a count of 0.
        if (got > 0) std::memcpy(into, input.bytes.data() + input.position, got);
        input.position += got;
        return got;
    };
    source.skip = [&input](std::uint64_t count) {
        // Comparing with what is left, instead of adding count to the position, keeps a very large
        // 64-bit count from wrapping past the check. A skip that fails leaves the position where
        // it was, so nothing is half skipped.
        if (count > input.bytes.size() - input.position) return false;
        // The check above bounds count by a size in memory, so narrowing it to size_t loses
        // nothing.
        input.position += static_cast<std::size_t>(count);
        return true;
    };
    return source;
}

// Filler for the data chunk: 3, 10, 17 and so on, modulo 256. As 7 is odd, the bytes repeat only
// after 256 of them. The header cases look at offsets and lengths, not at these values.
Bytes sampleBytes(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// Each chunk moves the first sample by 8 bytes of chunk header, its body, and a pad byte if the
// body is odd. From the plain 44, a LIST of 26 gives 44 + 8 + 26 = 78, and a JUNK of 5 gives 44 +
// 8 + 5 + 1 = 58.
HeaderShape withChunksBeforeData(std::vector<tone_wav::Chunk> chunks) {
    HeaderShape shape;
    shape.beforeData = std::move(chunks);
    return shape;
}

// The data offset stays 44 here. What these shapes put to the test is the length: the reader must
// stop at the declared size and not count the trailing chunks as samples.
HeaderShape withChunksAfterData(std::vector<tone_wav::Chunk> chunks) {
    HeaderShape shape;
    shape.afterData = std::move(chunks);
    return shape;
}

// The chunk's size and its tag are set apart, so that a case can make them disagree: tag 0xFFFE
// with 40 bytes is accepted, with 18 it is refused. Sizes above 16 push the data back by the
// difference, as 18 does to 46 and 40 to 68.
HeaderShape withFormatBytes(std::uint32_t bytes, std::uint16_t tag = 1) {
    HeaderShape shape;
    shape.formatBytes = bytes;
    shape.formatTag = tag;
    return shape;
}

// Makes the header's data size disagree with the samples that follow. The flag goes along with the
// value because 0 is itself a size under test and so cannot stand for "not given". The shape
// parameter lets the field be put on top of another shape.
HeaderShape withDataSizeField(std::uint32_t field, HeaderShape shape = {}) {
    shape.dataSizeGiven = true;
    shape.dataSizeField = field;
    return shape;
}

// Both ids, RF64 and BW64, bring a ds64 chunk of 8 + 28 bytes ahead of the fmt chunk, so the first
// sample of an otherwise plain header lies at 44 + 36 = 80.
HeaderShape rf64(const char* id, std::vector<tone_wav::Chunk> after = {}) {
    HeaderShape shape;
    shape.riffId = id;
    shape.afterData = std::move(after);
    return shape;
}

struct AcceptedCase {
    const char* label;
    HeaderShape shape;
    // The count of sample bytes really written, which the header's size field need not match:
    // DataSizePastTheEnd writes 400 and declares 4000.
    std::size_t dataBytes;
    std::uint64_t dataOffset;
    std::uint64_t dataLength;            // with the file's length known
    // Without a file length the declared size cannot be checked, so it is taken as it stands, 4000
    // in DataSizePastTheEnd. A field of 0 or 0xFFFFFFFF counts as unset and gives kNoLength, which
    // is why the canonical file without samples yields 0 when measured and kNoLength when not.
    std::uint64_t dataLengthUnmeasured;  // read from a pipe: no length known
};

class AcceptedHeaderTest : public ::testing::TestWithParam<AcceptedCase> {};

// Reads the same bytes twice, once with the file's length and once without. Verdict and offset
// must agree between the two passes; the data length alone may differ, hence the two expected
// lengths in the case.
TEST_P(AcceptedHeaderTest, FindsTheDataChunkAndStopsAtItsFirstSample) {
    const AcceptedCase& param = GetParam();
    const Bytes file = tone_wav::wavFileOf(param.shape, sampleBytes(param.dataBytes));
    for (const bool measured : {true, false}) {
        // Built anew for each pass: the input is used up by reading, and the second pass has to
        // start again at position 0.
        MemoryInput input{file};
        const WavLayout layout = readWavHeader(sourceOver(input), measured ? file.size() : kNoLength);
        // The checks below mean little for a refused header, so the test ends here, with the
        // refusal text as the explanation.
        ASSERT_EQ(layout.verdict, WavVerdict::accepted) << wavRefusalMessage(layout, "take.wav");
        EXPECT_EQ(layout.dataOffset, param.dataOffset) << (measured ? "measured" : "unmeasured");
        EXPECT_EQ(layout.dataLength, measured ? param.dataLength : param.dataLengthUnmeasured)
            << (measured ? "measured" : "unmeasured");
        // The samples come from the same forward-only source, so the reader may neither stop early
        // nor read ahead. One byte too many here would shift every sample after it.
        EXPECT_EQ(input.position, param.dataOffset) << "left elsewhere than at the first sample";
        EXPECT_EQ(wavRefusalMessage(layout, "take.wav"), "");
    }
}

// The base offset of 44 is 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk
// header; the other offsets add to it. In OddDataAndItsPadByteBeforeAChunk the length must be 401:
// neither the pad byte that evens out the chunk nor the LIST behind it belongs to the samples.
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
                         // The chunk stands between the RIFF header and the fmt chunk, so a reader
                         // that expects the format at a fixed place fails. It adds 8 + 28 = 36
                         // bytes, giving the offset 80.
                         HeaderShape shape;
                         shape.beforeFormat = {chunkOf("JUNK", 28)};
                         return shape;
                     }(),
                     400, 80, 400, 400},
        AcceptedCase{"FormatOf18Bytes", withFormatBytes(18), 400, 46, 400, 400},
        AcceptedCase{"ExtensibleFormatOf40Bytes", withFormatBytes(40, 0xFFFE), 400, 68, 400, 400},
        AcceptedCase{"ExtensibleWithNoValidBitsGiven",
                     [] {
                         // Zero valid bits in an extensible chunk is accepted as "not given", in
                         // contrast to 20 valid bits in a 16-bit container, which refusedCases()
                         // expects to be turned down.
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
    // Of the 5368709120 bytes the header takes 44, so the data must come out as 5368709076 bytes,
    // more than 32 bits can hold.
    const std::uint64_t inputLength = 5 * kGiB;
    // The cast keeps the low 32 bits: 5368709076 - 4294967296 = 1073741780, a size that looks
    // quite plausible. The other two are clamped values. Believing any of the three would cut the
    // recording short.
    for (const std::uint32_t field : {static_cast<std::uint32_t>(inputLength - 44), 0xFFFFFFFFu, 0xFFFFFFFEu}) {
        // The input ends with the header, so the reader can get the length only by calculation
        // from inputLength; any attempt to read or skip through the samples would run out of
        // bytes.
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
    // Too large for a 32-bit size field, so the right answer can come from ds64 alone.
    const std::uint64_t dataBytes = 5 * kGiB;
    const Bytes header = tone_wav::wavHeaderOf(rf64("RF64"), dataBytes);
    MemoryInput input{header};
    // The extra 1000 bytes stand for a chunk behind the data. They tell the two rules apart:
    // reading to the end, as for plain RIFF of this size, would give dataBytes + 1000.
    const WavLayout layout = readWavHeader(sourceOver(input), header.size() + dataBytes + 1000);
    ASSERT_EQ(layout.verdict, WavVerdict::accepted);
    EXPECT_EQ(layout.dataOffset, 80u);
    EXPECT_EQ(layout.dataLength, dataBytes);
}

// A file that must be refused, and the whole text the user gets for it. The message is compared in
// full, so a change of wording in the reader has to be made here as well.
struct RefusedCase {
    const char* label;
    Bytes file;
    std::string message;  // for the input name take.wav
};

Bytes text(const std::string& characters) { return Bytes(characters.begin(), characters.end()); }

// The default of 400 bytes is 100 frames of the default 16-bit stereo shape. With its 44-byte
// header that makes a file of 444 bytes, which the cases of cut() shorten.
Bytes fileOf(const HeaderShape& shape, std::size_t dataBytes = 400) {
    return tone_wav::wavFileOf(shape, sampleBytes(dataBytes));
}

// The length must not exceed the size, as resize() would then add zeros instead of cutting. In a
// plain file 12 leaves the RIFF header, 20 ends behind the fmt chunk's own header, 36 behind the
// whole fmt chunk, and 40 in the middle of the data chunk's header.
Bytes cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

// In an extensible chunk the tag field holds 0xFFFE and the real format moves to the sub-format,
// so a case names the real one here: 1 for PCM, 3 for float, 7 for mu-law.
HeaderShape extensible(std::uint16_t subFormatTag, unsigned bits = 16) {
    HeaderShape shape = withFormatBytes(40, 0xFFFE);
    shape.subFormatTag = subFormatTag;
    shape.bitsPerSample = bits;
    return shape;
}

// Starts with a space because the cases append it directly to "takes". The refusals of an unknown
// format share it, so a newly supported format changes this one place in the expected texts.
const std::string kConverted = " PCM, float, mu-law, A-law and the ADPCM of format tags 0x0002 and 0x0011";

// Appends the low byte first, as WAV stores its numbers: 505, which is 0x01F9, becomes F9 01. Bits
// above the sixteenth are dropped, so wider values have to be split by the caller, as factChunk()
// does.
void put16(std::vector<std::uint8_t>* bytes, unsigned value) {
    bytes->push_back(static_cast<std::uint8_t>(value));
    bytes->push_back(static_cast<std::uint8_t>(value >> 8));
}

using Pairs = std::vector<std::pair<int, int>>;
// The seven pairs that the format's description puts first in every table.
const Pairs kStandardPairs = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

// Block align and samples per block are written as given, consistent or not. A mono block of 256
// bytes holds 1 + (256 - 4) * 2 = 505 samples. With 255 the 251 bytes after the header are no
// multiple of 4; in stereo, 260 leaves 252, no multiple of 8. Both must be refused.
HeaderShape adpcm0x0011(unsigned channels, unsigned bits, unsigned blockAlign, unsigned samplesPerBlock) {
    HeaderShape shape = tone_wav::formatShape(22050, channels, bits, 0x11);
    shape.blockAlign = blockAlign;
    // The 16 common bytes, 2 for the length of the extension, and 2 for the samples per block.
    shape.formatBytes = 20;
    put16(&shape.formatExtension, samplesPerBlock);
    return shape;
}

// A mono block of 256 bytes holds 2 + (256 - 7) * 2 = 500 samples, as its header carries two of
// them whole. Block align, samples and table are independent arguments, so a case can set one
// wrong and keep the others right.
HeaderShape adpcm0x0002(unsigned channels, unsigned blockAlign, unsigned samplesPerBlock, const Pairs& pairs) {
    HeaderShape shape = tone_wav::formatShape(22050, channels, 4, 2);
    shape.blockAlign = blockAlign;
    // 16 common bytes, 2 for the extension's length, 2 for the samples per block and 2 for the
    // pair count make 22; each pair adds 4. The seven standard pairs give 50.
    shape.formatBytes = static_cast<std::uint32_t>(22 + 4 * pairs.size());
    put16(&shape.formatExtension, samplesPerBlock);
    // The count is written even when it is 0, so that the refusal for missing coefficients is
    // reached by way of a table that is declared empty, not by a chunk that is too short.
    put16(&shape.formatExtension, static_cast<unsigned>(pairs.size()));
    for (const auto& [first, second] : pairs) {
        // Coefficients are signed 16-bit values; the mask keeps their two's complement form. -256
        // becomes 0xFF00 and is stored as 00 FF.
        put16(&shape.formatExtension, static_cast<unsigned>(first) & 0xFFFFu);
        put16(&shape.formatExtension, static_cast<unsigned>(second) & 0xFFFFu);
    }
    return shape;
}

// The frame count is 32 bits wide and goes in as two halves, the low one first: 1500 is 0x000005DC
// and gives DC 05 00 00.
tone_wav::Chunk factChunk(std::uint32_t frames) {
    std::vector<std::uint8_t> body;
    put16(&body, frames & 0xFFFFu);
    put16(&body, frames >> 16);
    return tone_wav::Chunk{"fact", body};
}

// The expected texts fall into three groups: "Not a WAV file" where the RIFF/WAVE start is
// missing, "Damaged" where the header contradicts itself or ends early, and "Unsupported" where it
// is sound but names something the program does not convert. A case that moves to another group
// tells the user something different about the file.
std::vector<RefusedCase> refusedCases() {
    HeaderShape noFormat;
    noFormat.withFormat = false;
    // The fmt chunk is there, but too late: the input cannot be rewound, so at the data chunk the
    // reader would have to hand over samples of unknown kind. The message is the same as for a
    // file with no fmt chunk at all.
    HeaderShape formatAfterData;
    formatAfterData.formatAfterData = true;
    HeaderShape noData;
    noData.withData = false;
    // The sub-format begins with tag 1 like PCM, but the rest of the identifier is another one. A
    // reader that looked at the tag alone would accept it.
    HeaderShape otherFamily = extensible(1);
    otherFamily.subFormatOfAnotherFamily = true;
    HeaderShape validBits = extensible(1);
    validBits.validBits = 20;
    // Two channels of 16 bits need 2 * 2 = 4 bytes a frame; 6 contradicts the other fields, so the
    // file counts as damaged, not as unsupported.
    HeaderShape blockAlign;
    blockAlign.blockAlign = 6;
    // Two channels of 32 bits need 8 bytes a frame, and the 4 given here would fit 16-bit samples.
    HeaderShape floatBlockAlign = tone_wav::formatShape(48000, 2, 32, 3);
    floatBlockAlign.blockAlign = 4;
    // Seven pairs declared, six there.
    HeaderShape tableCutShort = adpcm0x0002(1, 256, 500, kStandardPairs);
    // Takes one pair of 4 bytes off the chunk, from 50 to 46, while the count written inside it
    // still says seven. The reader must hold the declared count against the chunk's size before it
    // takes the table.
    tableCutShort.formatBytes -= 4;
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
        {"Mp3Payload", fileOf(tone_wav::formatShape(44100, 2, 0, 0x0055)),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, format tag 0x0055; takes" + kConverted},
        {"GsmPayload", fileOf(tone_wav::formatShape(8000, 1, 0, 0x0031)),
         "Unsupported WAV file take.wav: 8000 Hz, 1 channel, format tag 0x0031; takes" + kConverted},
        {"ExtensibleOfAnotherFamily", fileOf(otherFamily),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 16-bit, extensible format of another kind; takes" +
             kConverted},
        {"ExtensibleAdpcm", fileOf(extensible(0x11, 4)),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 4-bit ADPCM of format tag 0x0011; takes ADPCM in a "
         "plain fmt chunk only"},
        {"PcmOfNoBits", fileOf(tone_wav::formatShape(8000, 1, 0)),
         "Unsupported WAV file take.wav: 8000 Hz, 1 channel; takes PCM of 1 to 32 bits"},
        {"SixtyFourBitPcm", fileOf(tone_wav::formatShape(44100, 2, 64)),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 64-bit; takes PCM of 1 to 32 bits"},
        {"ExtensibleWith20ValidBits", fileOf(validBits),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 16-bit, 20 valid bits; takes PCM of 8, 16, 24 or 32 "
         "bits with at most as many valid"},
        {"ExtensibleContainerOf20Bits", fileOf(extensible(1, 20)),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 20-bit; takes PCM of 8, 16, 24 or 32 bits with at "
         "most as many valid"},
        {"SixteenBitFloat", fileOf(tone_wav::formatShape(44100, 2, 16, 3)),
         "Unsupported WAV file take.wav: 44100 Hz, 2 channels, 16-bit float; takes float of 32 or 64 bits"},
        {"FloatOfNoBits", fileOf(tone_wav::formatShape(48000, 2, 0, 3)),
         "Unsupported WAV file take.wav: 48000 Hz, 2 channels, float; takes float of 32 or 64 bits"},
        {"SixteenBitMuLaw", fileOf(tone_wav::formatShape(8000, 1, 16, 7)),
         "Unsupported WAV file take.wav: 8000 Hz, 1 channel, 16-bit mu-law; takes mu-law and A-law of 8 bits"},
        {"ThreeBitAdpcm", fileOf(adpcm0x0011(1, 3, 256, 505)),
         "Unsupported WAV file take.wav: 22050 Hz, 1 channel, 3-bit ADPCM of format tag 0x0011; takes ADPCM of 4 "
         "bits"},
        {"NoChannels", fileOf(tone_wav::formatShape(44100, 0, 16)),
         "Unsupported WAV file take.wav: 44100 Hz, 0 channels, 16-bit; takes 1 to 8 channels"},
        {"NineChannels", fileOf(tone_wav::formatShape(48000, 9, 24)),
         "Unsupported WAV file take.wav: 48000 Hz, 9 channels, 24-bit; takes 1 to 8 channels"},
        {"RateZero", fileOf(tone_wav::formatShape(0, 2, 16)),
         "Unsupported WAV file take.wav: 0 Hz, 2 channels, 16-bit; takes 1000 to 384000 Hz"},
        {"RateBelow1000", fileOf(tone_wav::formatShape(999, 1, 16)),
         "Unsupported WAV file take.wav: 999 Hz, 1 channel, 16-bit; takes 1000 to 384000 Hz"},
        {"RateAbove384000", fileOf(tone_wav::formatShape(384001, 2, 24)),
         "Unsupported WAV file take.wav: 384001 Hz, 2 channels, 24-bit; takes 1000 to 384000 Hz"},
        {"BlockAlignOf6", fileOf(blockAlign),
         "Damaged WAV file take.wav: 44100 Hz, 2 channels, 16-bit, block align 6; needs 4"},
        {"FloatBlockAlignOf4", fileOf(floatBlockAlign),
         "Damaged WAV file take.wav: 48000 Hz, 2 channels, 32-bit float, block align 4; needs 8"},
        {"Adpcm0x0011BlockOutOfStep", fileOf(adpcm0x0011(1, 4, 255, 505)),
         "Damaged WAV file take.wav: 22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0011, block align 255; needs 4 "
         "header bytes and groups of 4"},
        {"Adpcm0x0011StereoBlockOutOfStep", fileOf(adpcm0x0011(2, 4, 260, 505)),
         "Damaged WAV file take.wav: 22050 Hz, 2 channels, 4-bit ADPCM of format tag 0x0011, block align 260; needs "
         "8 header bytes and groups of 8"},
        {"Adpcm0x0011MoreSamplesThanTheBlockHolds", fileOf(adpcm0x0011(1, 4, 256, 1017)),
         "Damaged WAV file take.wav: 22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0011, 1017 samples per block; "
         "a block of 256 bytes holds 505"},
        {"Adpcm0x0011NoSamplesPerBlock", fileOf(adpcm0x0011(1, 4, 256, 0)),
         "Damaged WAV file take.wav: 22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0011, 0 samples per block; a "
         "block of 256 bytes holds 505"},
        {"Adpcm0x0002BlockBelowItsHeader", fileOf(adpcm0x0002(2, 10, 2, kStandardPairs)),
         "Damaged WAV file take.wav: 22050 Hz, 2 channels, 4-bit ADPCM of format tag 0x0002, block align 10; needs "
         "at least 14"},
        {"Adpcm0x0002MoreSamplesThanTheBlockHolds", fileOf(adpcm0x0002(1, 256, 501, kStandardPairs)),
         "Damaged WAV file take.wav: 22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0002, 501 samples per block; "
         "a block of 256 bytes holds 500"},
        {"Adpcm0x0002NoCoefficients", fileOf(adpcm0x0002(1, 256, 500, {})),
         "Damaged WAV file take.wav: 22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0002, no predictor "
         "coefficients"},
        {"Adpcm0x0002TableCutShort", fileOf(tableCutShort),
         "Damaged WAV file take.wav: a fmt chunk of 46 bytes, needs 50"},
        {"Adpcm0x0002WithoutExtension", fileOf(withFormatBytes(16, 2)),
         "Damaged WAV file take.wav: a fmt chunk of 16 bytes, needs 22"},
        // The format is the clearer reason even where the rest is missing.
        {"RefusedFormatWithoutData", cut(fileOf(tone_wav::formatShape(44100, 9, 16)), 36),
         "Unsupported WAV file take.wav: 44100 Hz, 9 channels, 16-bit; takes 1 to 8 channels"},
    };
}

class RefusedHeaderTest : public ::testing::TestWithParam<RefusedCase> {};

// The text has to be the same with and without a file length, so a refusal may rest on the
// header's bytes but not on knowing where the file ends. For the empty file this sets a known
// length of 0 against an unknown one.
TEST_P(RefusedHeaderTest, SaysWhatWasFoundAndWhatIsNeeded) {
    const RefusedCase& param = GetParam();
    for (const bool measured : {true, false}) {
        MemoryInput input{param.file};
        const WavLayout layout = readWavHeader(sourceOver(input), measured ? param.file.size() : kNoLength);
        // Not fatal, so that a file wrongly accepted still shows its message, which is then empty,
        // in the next check.
        EXPECT_NE(layout.verdict, WavVerdict::accepted);
        EXPECT_EQ(wavRefusalMessage(layout, "take.wav"), param.message) << (measured ? "measured" : "unmeasured");
    }
}

INSTANTIATE_TEST_SUITE_P(WavHeader, RefusedHeaderTest, ::testing::ValuesIn(refusedCases()), CaseLabel());

// What the decoders are told of each format the program converts, and the
// length in frames: the data's whole frames or blocks (a last block cut
// short keeps what it holds whole), or a non-PCM format's fact count.
struct FormatCase {
    const char* label;
    HeaderShape shape;
    // Often no whole number of frames, on purpose: 605 bytes of 24-bit stereo are 100 frames of 6
    // bytes and 5 bytes that count for nothing.
    std::size_t dataBytes;
    SampleKind kind;
    // The size of the container the decoder reads, not the bits the file names: 5-bit PCM in one
    // byte is expected as 8 here, with 5 in validBits.
    unsigned bitsPerSample;
    unsigned validBits;
    // For formats other than ADPCM a block is one frame: six channels of 24 bits give 6 * 3 = 18
    // bytes and one frame per block.
    std::uint32_t blockBytes;
    std::uint32_t framesPerBlock;
    std::uint64_t totalFrames;
    // The description names the valid bits, not the container: 20 valid bits in 24 read "20-bit".
    std::string found;
};

// The shape comes by value, so a shared base such as mono0x0011 stays as it was. In the cases
// below the count matters for non-PCM formats, and there only if it is neither 0 nor past the
// data: for 100 frames, 90 is taken, while 0 and 1000 leave 100.
HeaderShape withFact(HeaderShape shape, std::uint32_t frames) {
    shape.beforeData.push_back(factChunk(frames));
    return shape;
}

// Bits are the container's size and valid those used in it, two numbers that a plain fmt chunk
// cannot both state. The mask is expected to reach InputFormat unchanged.
HeaderShape extensibleOf(unsigned channels, std::uint16_t subFormatTag, unsigned bits, unsigned valid,
                         std::uint32_t mask) {
    HeaderShape shape = extensible(subFormatTag, bits);
    shape.channels = channels;
    shape.validBits = static_cast<std::uint16_t>(valid);
    shape.channelMask = mask;
    return shape;
}

// Without a valid-bits field, block align is what shows the container: for one channel, 12 bits
// with 2 bytes a frame are samples in 16-bit units, and 20 bits with 3 bytes in 24-bit units. An
// extensible chunk that calls its container 20 bits wide is refused instead.
HeaderShape plainPcm(unsigned bits, unsigned blockAlign) {
    HeaderShape shape = tone_wav::formatShape(22050, 1, bits);
    shape.blockAlign = blockAlign;
    return shape;
}

// With no samples-per-block field, the reader has to work out 1 + (256 - 4) * 2 = 505 from the
// block size. The ADPCM of tag 0x0002 cannot be treated so, as its coefficient table is in the
// extension; a 16-byte chunk is refused there.
HeaderShape adpcm0x0011WithoutExtension() {
    HeaderShape shape = tone_wav::formatShape(22050, 1, 4, 0x11);
    shape.blockAlign = 256;
    return shape;
}

std::vector<FormatCase> formatCases() {
    using K = SampleKind;
    const HeaderShape mono0x0011 = adpcm0x0011(1, 4, 256, 505);
    // The header's 8 bytes hold one sample for each channel, and the other 2040 bytes hold one
    // frame each, two nibbles for two channels: 1 + 2040 = 2041.
    const HeaderShape stereo0x0011 = adpcm0x0011(2, 4, 2048, 2041);
    // The 14 header bytes carry two frames, and each further byte one more. So 24 bytes of a last
    // block are 2 + 10 = 12 frames, while 13 bytes do not even hold the header and give none.
    const HeaderShape stereo0x0002 = adpcm0x0002(2, 512, 500, kStandardPairs);
    return {
        {"EightBitMono", tone_wav::formatShape(11025, 1, 8), 101, K::pcmUnsigned8, 8, 8, 1, 1, 101,
         "11025 Hz, 1 channel, 8-bit"},
        // A PCM fact chunk is no length: writers leave it stale.
        {"SixteenBitWithAStaleFact", withFact(tone_wav::formatShape(44100, 2, 16), 7), 400, K::pcm16, 16, 16, 4, 1,
         100, "44100 Hz, 2 channels, 16-bit"},
        // A last frame cut short is no frame.
        {"TwentyFourBitStereo", tone_wav::formatShape(48000, 2, 24), 605, K::pcm24, 24, 24, 6, 1, 100,
         "48000 Hz, 2 channels, 24-bit"},
        {"ThirtyTwoBit", tone_wav::formatShape(96000, 2, 32), 800, K::pcm32, 32, 32, 8, 1, 100,
         "96000 Hz, 2 channels, 32-bit"},
        {"FiveBitsInOneByte", plainPcm(5, 1), 100, K::pcmUnsigned8, 8, 5, 1, 1, 100, "22050 Hz, 1 channel, 5-bit"},
        {"TwelveBitsInTwoBytes", plainPcm(12, 2), 200, K::pcm16, 16, 12, 2, 1, 100, "22050 Hz, 1 channel, 12-bit"},
        {"TwentyBitsInThreeBytes", plainPcm(20, 3), 300, K::pcm24, 24, 20, 3, 1, 100, "22050 Hz, 1 channel, 20-bit"},
        {"ExtensibleTwentyValidInTwentyFour", extensibleOf(6, 1, 24, 20, 0x3F), 1800, K::pcm24, 24, 20, 18, 1, 100,
         "44100 Hz, 6 channels, 20-bit"},
        {"ExtensibleEightBit", extensibleOf(2, 1, 8, 8, 0x3), 200, K::pcmUnsigned8, 8, 8, 2, 1, 100,
         "44100 Hz, 2 channels, 8-bit"},
        {"FloatWithFact", withFact(tone_wav::formatShape(44100, 1, 32, 3), 90), 400, K::float32, 32, 32, 4, 1, 90,
         "44100 Hz, 1 channel, 32-bit float"},
        {"ExtensibleDouble", extensibleOf(2, 3, 64, 64, 0x3), 1600, K::float64, 64, 64, 16, 1, 100,
         "44100 Hz, 2 channels, 64-bit float"},
        {"MuLaw", tone_wav::formatShape(8000, 1, 8, 7), 100, K::muLaw, 8, 8, 1, 1, 100, "8000 Hz, 1 channel, 8-bit mu-law"},
        // A fact count of 0 is a streaming writer's placeholder.
        {"MuLawWithAnUnsetFact", withFact(tone_wav::formatShape(8000, 1, 8, 7), 0), 100, K::muLaw, 8, 8, 1, 1, 100,
         "8000 Hz, 1 channel, 8-bit mu-law"},
        // A fact count past the data: the file was cut short.
        {"ALawWithAFactPastTheData", withFact(tone_wav::formatShape(8000, 2, 8, 6), 1000), 200, K::aLaw, 8, 8, 2, 1,
         100, "8000 Hz, 2 channels, 8-bit A-law"},
        {"ExtensibleMuLaw", extensibleOf(1, 7, 8, 8, 0x4), 100, K::muLaw, 8, 8, 1, 1, 100,
         "44100 Hz, 1 channel, 8-bit mu-law"},
        // Three whole blocks of 505, then 100 bytes: the header's sample and
        // 24 groups of 8.
        {"Adpcm0x0011", mono0x0011, 3 * 256 + 100, K::adpcm0x0011, 4, 4, 256, 505, 3 * 505 + 1 + 8 * 24,
         "22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0011"},
        {"Adpcm0x0011WithFact", withFact(mono0x0011, 1500), 3 * 256, K::adpcm0x0011, 4, 4, 256, 505, 1500,
         "22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0011"},
        // Its last block: the header (8), two whole groups (16), then all of
        // the left channel's third group and 3 bytes of the right's: 6 frames.
        {"Adpcm0x0011StereoCutInAGroup", stereo0x0011, 2048 + 8 + 16 + 4 + 3, K::adpcm0x0011, 4, 4, 2048, 2041,
         2041 + 1 + 16 + 6, "22050 Hz, 2 channels, 4-bit ADPCM of format tag 0x0011"},
        {"Adpcm0x0011WithoutItsExtension", adpcm0x0011WithoutExtension(), 256, K::adpcm0x0011, 4, 4, 256, 505, 505,
         "22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0011"},
        {"Adpcm0x0011CutInItsLastHeader", mono0x0011, 256 + 3, K::adpcm0x0011, 4, 4, 256, 505, 505,
         "22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0011"},
        // Blocks of 512 bytes: 14 of header, 498 bytes of nibbles for 2 channels.
        {"Adpcm0x0002Stereo", stereo0x0002, 2 * 512 + 14 + 10, K::adpcm0x0002, 4, 4, 512, 500, 2 * 500 + 2 + 10,
         "22050 Hz, 2 channels, 4-bit ADPCM of format tag 0x0002"},
        {"Adpcm0x0002WithFact", withFact(stereo0x0002, 998), 2 * 512, K::adpcm0x0002, 4, 4, 512, 500, 998,
         "22050 Hz, 2 channels, 4-bit ADPCM of format tag 0x0002"},
        // Fewer samples per block than the block holds: the rest is padding.
        {"Adpcm0x0002PaddedBlocks", adpcm0x0002(1, 256, 400, kStandardPairs), 2 * 256, K::adpcm0x0002, 4, 4, 256,
         400, 800, "22050 Hz, 1 channel, 4-bit ADPCM of format tag 0x0002"},
        {"Adpcm0x0002CutInItsLastHeader", stereo0x0002, 512 + 13, K::adpcm0x0002, 4, 4, 512, 500, 500,
         "22050 Hz, 2 channels, 4-bit ADPCM of format tag 0x0002"},
    };
}

class AcceptedFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Follows one written shape through to the InputFormat the decoders work from. Rate and channels
// are compared with the shape itself, since they pass through unchanged; the container, the blocks
// and the frame count are worked out by the reader and have their own expected values.
TEST_P(AcceptedFormatTest, TellsTheDecodersWhatTheDataHolds) {
    const FormatCase& param = GetParam();
    const Bytes file = fileOf(param.shape, param.dataBytes);
    MemoryInput input{file};
    const WavLayout layout = readWavHeader(sourceOver(input), file.size());
    ASSERT_EQ(layout.verdict, WavVerdict::accepted) << wavRefusalMessage(layout, "take.wav");
    const InputFormat& format = layout.input;
    EXPECT_EQ(format.kind, param.kind);
    EXPECT_EQ(format.sampleRate, param.shape.sampleRate);
    EXPECT_EQ(format.channels, param.shape.channels);
    EXPECT_EQ(format.bitsPerSample, param.bitsPerSample);
    EXPECT_EQ(format.validBits, param.validBits);
    EXPECT_EQ(format.blockBytes, param.blockBytes);
    EXPECT_EQ(format.framesPerBlock, param.framesPerBlock);
    EXPECT_EQ(format.totalFrames, param.totalFrames);
    // A mask exists in the extensible layout alone, so for other tags the reader must report 0,
    // whatever the shape holds.
    EXPECT_EQ(format.channelMask, param.shape.formatTag == 0xFFFE ? param.shape.channelMask : 0u);
    EXPECT_EQ(describeInputFormat(format), param.found);
    // Keeps the cases on the converting path. The one at 44100 Hz stereo 16-bit has a fact chunk,
    // so its header is longer than 44 bytes; the same format with a plain header would fail here
    // and belongs in the canonical test.
    EXPECT_FALSE(isCanonicalInput(layout));
}

INSTANTIATE_TEST_SUITE_P(WavHeader, AcceptedFormatTest, ::testing::ValuesIn(formatCases()), CaseLabel());

// The table's pairs reach the decoder as the file gives them.
TEST(WavHeader, TakesTheCoefficientTableOfTheFormat) {
    // Three pairs unlike the standard ones, with negative values on either side: a reader that put
    // in the standard table would fail, and so would one that read the values unsigned, taking
    // -300 for 65236.
    const Pairs pairs = {{256, 0}, {-300, 7}, {1000, -1000}};
    MemoryInput input{fileOf(adpcm0x0002(1, 256, 500, pairs), 256)};
    const WavLayout layout = readWavHeader(sourceOver(input), input.bytes.size());
    ASSERT_EQ(layout.verdict, WavVerdict::accepted) << wavRefusalMessage(layout, "take.wav");
    // Fatal, because the loop below indexes the reader's table by the size of ours.
    ASSERT_EQ(layout.input.coefficientCount, pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(layout.input.coefficients[i][0], pairs[i].first) << i;
        EXPECT_EQ(layout.input.coefficients[i][1], pairs[i].second) << i;
    }
}

// Only the 44-byte header of 44100 Hz stereo 16-bit PCM skips conversion.
TEST(WavHeader, OnlyTheCanonicalHeaderIsCanonical) {
    // The verdict is left unchecked, which is enough here: what counts is whether the file would
    // skip conversion, and that is what the returned value says.
    const auto canonical = [](const HeaderShape& shape) {
        MemoryInput input{fileOf(shape, 400)};
        return isCanonicalInput(readWavHeader(sourceOver(input), input.bytes.size()));
    };
    EXPECT_TRUE(canonical({}));
    // The first five of these differ from the canonical file in one respect each: a longer fmt
    // chunk, an extra chunk, the channels, the rate, the bits. The last differs in several. If one
    // were taken for canonical, its samples would go on unconverted.
    EXPECT_FALSE(canonical(withFormatBytes(18)));
    EXPECT_FALSE(canonical(withChunksBeforeData({chunkOf("LIST", 26)})));
    EXPECT_FALSE(canonical(tone_wav::formatShape(44100, 1, 16)));
    EXPECT_FALSE(canonical(tone_wav::formatShape(48000, 2, 16)));
    EXPECT_FALSE(canonical(tone_wav::formatShape(44100, 2, 8)));
    EXPECT_FALSE(canonical(plainPcm(12, 2)));
}

// The header bytes of real files (their samples cut off) and the length of
// the whole file; what the reader must find in each.
struct RealHeaderCase {
    const char* label;
    // Ends where the first sample would be, so its size equals dataOffset in each case.
    Bytes header;
    // Given to the reader in place of the size of the bytes in memory; the length of the data is
    // judged against it.
    std::uint64_t fileLength;
    std::uint64_t dataOffset;
    std::uint64_t dataLength;
    std::string found;  // what the console says the program converts
    std::uint64_t totalFrames;
};

class RealHeaderTest : public ::testing::TestWithParam<RealHeaderCase> {};

TEST_P(RealHeaderTest, ReadsWhatItsWriterMeant) {
    const RealHeaderCase& param = GetParam();
    MemoryInput input{param.header};
    const WavLayout layout = readWavHeader(sourceOver(input), param.fileLength);
    // Offset and length are compared before the fatal check, so a header that is wrongly refused
    // still shows how far the reader got.
    EXPECT_EQ(layout.dataOffset, param.dataOffset);
    EXPECT_EQ(layout.dataLength, param.dataLength);
    // An empty message stands for acceptance, as AcceptedHeaderTest establishes, and a failure
    // prints the reason for the refusal straight away.
    ASSERT_EQ(wavRefusalMessage(layout, "x.wav"), "");
    EXPECT_EQ(describeInputFormat(layout.input), param.found);
    EXPECT_EQ(layout.input.totalFrames, param.totalFrames);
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

// The lengths cover a declared size that ends before the file does (57292 of the 57396 bytes
// left), sizes that end with it, and one that runs past it: 17640 bytes declared with 1024 - 80 =
// 944 there, so 944 bytes and 236 frames count. In the RF64 case 1000 bytes follow the data and
// must stay out.
INSTANTIATE_TEST_SUITE_P(
    WavHeader, RealHeaderTest,
    ::testing::Values(
        // pidgin-data, sounds/purple/send.wav: GoldWave's canonical header, its
        // LIST chunk after the data.
        RealHeaderCase{"GoldWaveWithListAfterData",
                       {0x52, 0x49, 0x46, 0x46, 0x58, 0xe0, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
                        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x22, 0x56, 0x00, 0x00, 0x88, 0x58,
                        0x01, 0x00, 0x04, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0xcc, 0xdf, 0x00, 0x00},
                       57440, 44, 57292, "22050 Hz, 2 channels, 16-bit", 57292 / 4},
        // flite 2.2, "Hello" as speech.
        RealHeaderCase{"FliteSpeech",
                       {0x52, 0x49, 0x46, 0x46, 0x70, 0x32, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
                        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x80, 0x3e,
                        0x00, 0x00, 0x02, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x4c, 0x32, 0x00, 0x00},
                       12920, 44, 12876, "8000 Hz, 1 channel, 16-bit", 12876 / 2},
        // python3-scipy's test data, test-44100Hz-2ch-32bit-float-le.wav: an
        // 18-byte fmt chunk and a fact chunk.
        RealHeaderCase{"FloatWith18ByteFormatAndFact",
                       {0x52, 0x49, 0x46, 0x46, 0xfa, 0x0d, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
                        0x20, 0x12, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x44, 0xac, 0x00, 0x00, 0x20, 0x62,
                        0x05, 0x00, 0x08, 0x00, 0x20, 0x00, 0x00, 0x00, 0x66, 0x61, 0x63, 0x74, 0x04, 0x00, 0x00,
                        0x00, 0xb9, 0x01, 0x00, 0x00, 0x64, 0x61, 0x74, 0x61, 0xc8, 0x0d, 0x00, 0x00},
                       3586, 58, 3528, "44100 Hz, 2 channels, 32-bit float", 441},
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
            7792, 112, 7680, "48000 Hz, 2 channels, 64-bit float", 480},
        // The same, test-44100Hz-le-1ch-4bytes-early-eof.wav: extensible with
        // the PCM GUID, the file cut off long before its declared data end.
        RealHeaderCase{
            "ExtensiblePcmCutShort",
            {0x52, 0x49, 0x46, 0x46, 0x24, 0x45, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74, 0x20, 0x28,
             0x00, 0x00, 0x00, 0xfe, 0xff, 0x01, 0x00, 0x44, 0xac, 0x00, 0x00, 0x10, 0xb1, 0x02, 0x00, 0x04, 0x00,
             0x20, 0x00, 0x16, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
             0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71, 0x66, 0x61, 0x63, 0x74, 0x04, 0x00, 0x00, 0x00,
             0x3a, 0x11, 0x00, 0x00, 0x64, 0x61, 0x74, 0x61, 0xe8, 0x44, 0x00, 0x00},
            // Its fact chunk says 4410 frames, but PCM takes its length from the data.
            1024, 80, 1024 - 80, "44100 Hz, 1 channel, 32-bit", (1024 - 80) / 4},
        RealHeaderCase{"Rf64OfSixGiBWithATrailingChunk", kRf64Header, 80 + (std::uint64_t{6} << 30) + 1000, 80,
                       std::uint64_t{6} << 30, "44100 Hz, 2 channels, 16-bit", (std::uint64_t{6} << 30) / 4}),
    CaseLabel());

// The tests' ADPCM writer (make_tone_wav's adpcm-0x0011) against the
// reader and the decoder: its file is accepted with the fact chunk's
// length, and decodes to the tone it was made from, a last block cut
// short by that length included.
struct ToneWavAdpcmCase {
    const char* label;
    unsigned channels;
    std::uint32_t sampleRate;
    // Chosen with the rate so that the tone ends inside a block; the test checks this, as a tone
    // of whole blocks would not exercise the shortened last one.
    double seconds;
};

class ToneWavAdpcmTest : public ::testing::TestWithParam<ToneWavAdpcmCase> {};

// The tone's own 16-bit samples are the reference, so writer, reader and decoder are judged
// together by the sound that comes out, not by each other's idea of the layout.
TEST_P(ToneWavAdpcmTest, ReadsBackAsTheToneItWasMadeFrom) {
    const ToneWavAdpcmCase& c = GetParam();
    tone_wav::Tone tone;
    tone.channels = c.channels;
    tone.sampleRate = c.sampleRate;
    tone.seconds = c.seconds;
    tone.amplitude = 0.35;
    const std::vector<std::int16_t> source = tone_wav::toneSamples(tone);
    // The samples are interleaved, so dividing by the channels gives frames, the unit of the fact
    // chunk and of totalFrames.
    const std::size_t frames = source.size() / c.channels;
    MemoryInput input{tone_wav::adpcm0x0011WavOf(source, c.channels, c.sampleRate)};
    const WavLayout layout = readWavHeader(sourceOver(input), input.bytes.size());
    ASSERT_EQ(layout.verdict, WavVerdict::accepted);
    EXPECT_EQ(layout.input.kind, SampleKind::adpcm0x0011);
    EXPECT_EQ(layout.input.totalFrames, frames);
    // Fatal, because the next line divides by this value.
    ASSERT_GT(layout.input.framesPerBlock, 0u);
    EXPECT_NE(frames % layout.input.framesPerBlock, 0u) << "the case does not end inside a block";

    const std::uint8_t* data = input.bytes.data() + layout.dataOffset;
    const std::size_t dataBytes = input.bytes.size() - layout.dataOffset;
    // Sized by framesInBytes(), whose result decodeBlocks() has to match; the decoder is given no
    // buffer size and relies on the caller for the room.
    std::vector<float> decoded(framesInBytes(layout.input, dataBytes) * c.channels);
    // The blocks may hold more frames than the tone, as the last one can be filled up behind its
    // end. More than enough is fine, and the comparison stops at the tone's own count.
    ASSERT_GE(decodeBlocks(layout.input, data, dataBytes, decoded.data()), frames);
    // 4 bits a sample follow the tone within 10 % of its level (measured:
    // 1.1 % at 44100 Hz, 5.3 % at 8000 Hz); nibbles out of order or a
    // wrong step are far off.
    double error = 0, level = 0;
    for (std::size_t i = 0; i < frames * c.channels; ++i) {
        const double wanted = source[i];
        // Squares are summed over both channels, so swapped channels or shifted groups in stereo
        // raise the error as much as wrong steps do.
        error += (decoded[i] - wanted) * (decoded[i] - wanted);
        level += wanted * wanted;
    }
    // The root of the two sums' ratio is the error relative to the tone's level, independent of
    // its length and loudness. A silent tone would divide by 0, and neither a NaN nor an infinity
    // passes this check.
    EXPECT_LT(std::sqrt(error / level), 0.1);
    // An exact comparison is right here: the block header stores the sample in 16 bits, and a
    // float holds any such value without rounding.
    EXPECT_EQ(decoded[0], source[0]) << "a block starts with its first sample whole";
}

// Stereo tries the order of the channels' groups, mono the plain run of nibbles at a low rate,
// where neighbouring samples lie further apart and 4 bits follow them less closely.
INSTANTIATE_TEST_SUITE_P(WavHeader, ToneWavAdpcmTest,
                         ::testing::Values(ToneWavAdpcmCase{"Stereo44100", 2, 44100, 0.3},
                                           ToneWavAdpcmCase{"Mono8000", 1, 8000, 0.5}),
                         CaseLabel());

}  // namespace
