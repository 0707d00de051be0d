// The library's contract as tables: what each entry point refuses, with
// which code, and what it accepts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library_runs.h"
#include "mp3_check.h"
#include "refused_settings.h"
#include "vorx_enc/vorx_enc.h"

namespace {

using library_runs::settingsFor;

// One row of the table: change edits a fresh copy of the accepted settings, and expected is the
// code beInitStream must answer to the result. The name becomes part of the test's name, so it
// must be unique across all rows and hold only letters, digits and underscores.
struct InitCase {
    const char* name;
    std::function<void(StreamSettings&)> change;
    ResultCode expected;
};

class InitStream : public ::testing::TestWithParam<InitCase> {};

// Each row opens its own stream, and only an accepted one has a handle to close, so the checks on
// the outputs and the close depend on the result.
TEST_P(InitStream, AnswersWithItsCode) {
    StreamSettings settings = fixedStreamSettings();
    GetParam().change(settings);
    std::uint32_t samples = 0, bufferSize = 0;
    StreamHandle handle = 0;
    const ResultCode result = beInitStream(&settings, &samples, &bufferSize, &handle);
    EXPECT_EQ(result, GetParam().expected);
    if (result == kVorxOk) {
        EXPECT_NE(handle, 0U);
        // The count is of interleaved values, not of moments in time: 1152 per channel, so 2304 in
        // modes 0 to 2 and 1152 in mode 3, the one mode with a single channel.
        EXPECT_EQ(samples, 1152U * (settings.mode == 3 ? 1 : 2));
        EXPECT_GT(bufferSize, 0U);
        EXPECT_EQ(beCloseStream(handle), kVorxOk);
    }
}

// Every refused row changes a single field of settings that are otherwise accepted, so the code
// can only come from that field. Accepted rows may change several at once. Keep to this when
// adding rows, or a refusal no longer tells which check gave it.
const InitCase kInitCases[] = {
    {"ProgramRecord", [](StreamSettings&) {}, kVorxOk},
    {"OtherFieldsAsTheyCome", [](StreamSettings& s) { s.recordVersion = 7; s.field16 = 9; s.unused88[200] = 1; }, kVorxOk},
    {"Mono", [](StreamSettings& s) { s.mode = 3; }, kVorxOk},
    {"DualChannel48k", [](StreamSettings& s) { s.mode = 2; s.sampleRate = 48000; }, kVorxOk},
    {"Stereo32k48", [](StreamSettings& s) { s.mode = 0; s.sampleRate = 32000; s.bitrate = 48; }, kVorxOk},
    {"RecordFormatNot256", [](StreamSettings& s) { s.recordFormat = 255; }, kVorxBadRecordFormat},
    {"RecordFormatZero", [](StreamSettings& s) { s.recordFormat = 0; }, kVorxBadRecordFormat},
    {"RecordSize330", [](StreamSettings& s) { s.recordSize = 330; }, kVorxBadRecordSize},
    {"RecordSize332", [](StreamSettings& s) { s.recordSize = 332; }, kVorxBadRecordSize},
    {"Rate22050", [](StreamSettings& s) { s.sampleRate = 22050; }, kVorxUnsupportedSampleRate},
    {"Rate0", [](StreamSettings& s) { s.sampleRate = 0; }, kVorxUnsupportedSampleRate},
    {"Mode4", [](StreamSettings& s) { s.mode = 4; }, kVorxUnsupportedMode},
    {"Bitrate0", [](StreamSettings& s) { s.bitrate = 0; }, kVorxUnsupportedBitrate},
    {"Bitrate129", [](StreamSettings& s) { s.bitrate = 129; }, kVorxUnsupportedBitrate},
    {"Bitrate8OfMpeg2", [](StreamSettings& s) { s.bitrate = 8; }, kVorxUnsupportedBitrate},
    {"MpegVersion2", [](StreamSettings& s) { s.mpegVersion = 2; }, kVorxUnsupportedMpegVersion},
    {"MpegVersion0", [](StreamSettings& s) { s.mpegVersion = 0; }, kVorxUnsupportedMpegVersion},
};

// The table above, and each combination that the library must refuse
// although every field of it is valid alone.
std::vector<InitCase> initCases() {
    std::vector<InitCase> cases(std::begin(kInitCases), std::end(kInitCases));
    for (const RefusedSetting& refused : kRefusedSettings) {
        // The lambda holds its own copy of the entry, because it runs long after this loop has
        // ended. It sets rate, bitrate and mode together, since it is the three in combination
        // that are refused. These names share one namespace with the rows above.
        cases.push_back({refused.name,
                         [refused](StreamSettings& s) {
                             s.sampleRate = refused.sampleRate;
                             s.bitrate = refused.bitrate;
                             s.mode = refused.mode;
                         },
                         kVorxUnsupportedCombination});
    }
    return cases;
}

// Without the name function the cases would be listed by index; with it a failure reads
// Settings/InitStream.AnswersWithItsCode/Mono.
INSTANTIATE_TEST_SUITE_P(Settings, InitStream, ::testing::ValuesIn(initCases()),
                         [](const ::testing::TestParamInfo<InitCase>& param) { return std::string(param.param.name); });

// Each call has one null pointer among valid arguments. No stream is expected to open, so there is
// nothing to close.
TEST(InitStreamPointers, NullAnyOfTheFourIsRefused) {
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t samples = 0, bufferSize = 0;
    StreamHandle handle = 0;
    EXPECT_EQ(beInitStream(nullptr, &samples, &bufferSize, &handle), kVorxNullArgument);
    EXPECT_EQ(beInitStream(&settings, nullptr, &bufferSize, &handle), kVorxNullArgument);
    EXPECT_EQ(beInitStream(&settings, &samples, nullptr, &handle), kVorxNullArgument);
    EXPECT_EQ(beInitStream(&settings, &samples, &bufferSize, nullptr), kVorxNullArgument);
}

// An open stream of the program's settings, with room for any call.
class OpenStream : public ::testing::Test {
protected:
    // When the open fails, the assertion skips the test's body, but TearDown still runs, then with
    // handle 0, which the library answers with kVorxUnknownHandle.
    void SetUp() override {
        StreamSettings settings = fixedStreamSettings();
        ASSERT_EQ(beInitStream(&settings, &samplesPerChunk, &bufferSize, &handle), kVorxOk);
        output.resize(bufferSize);
        // One value more than a chunk, so that a count of samplesPerChunk + 1 still describes
        // memory that exists and the refusal is about the count alone.
        samples.assign(samplesPerChunk + 1, 1000);
    }
    // The result is ignored on purpose: several tests have closed the stream themselves, and the
    // second close then answers kVorxStreamClosed or kVorxUnknownHandle.
    void TearDown() override { beCloseStream(handle); }

    // Passes the count on unchecked, so that tests can ask for counts the library must refuse.
    // Each call reads from the start of samples and writes from the start of output, so the bytes
    // of the call before are overwritten.
    ResultCode encode(std::uint32_t count) {
        return beEncodeChunk(handle, count, samples.data(), output.data(), &produced);
    }
    ResultCode flush() { return beDeinitStream(handle, output.data(), &produced); }

    std::uint32_t samplesPerChunk = 0;
    std::uint32_t bufferSize = 0;
    StreamHandle handle = 0;
    // Bytes reported by the latest encode or flush, not a running total.
    std::uint32_t produced = 0;
    std::vector<std::uint8_t> output;
    std::vector<std::int16_t> samples;
};

TEST_F(OpenStream, SampleCountsFromOneToChunkAreTakenOthersRefused) {
    struct Case {
        std::uint32_t count;
        ResultCode expected;
    };
    const std::uint32_t chunk = samplesPerChunk;
    // The refused counts come first and the accepted ones follow on the same stream, which shows
    // that a refusal leaves it usable. Counts 1, 3 and chunk - 1 (2303 of 2304) are odd, so a call
    // may end between the left and right value of a pair. 0xFFFFFFFF has to be refused before any
    // sample is read, as the buffer is far shorter.
    for (const Case& c : {Case{0, kVorxBadSampleCount}, Case{chunk + 1, kVorxBadSampleCount},
                          Case{0xFFFFFFFF, kVorxBadSampleCount}, Case{1, kVorxOk}, Case{3, kVorxOk},
                          Case{chunk - 1, kVorxOk}, Case{chunk, kVorxOk}}) {
        EXPECT_EQ(encode(c.count), c.expected) << "count " << c.count;
        // Holds after refusals too: produced must not be left with a count that would send a
        // caller past the end of its buffer.
        EXPECT_LE(produced, bufferSize);
    }
}

// The count of 4 is valid throughout, so the null pointer is the only ground for refusal.
TEST_F(OpenStream, NullPointersAreRefused) {
    EXPECT_EQ(beEncodeChunk(handle, 4, nullptr, output.data(), &produced), kVorxNullArgument);
    EXPECT_EQ(beEncodeChunk(handle, 4, samples.data(), nullptr, &produced), kVorxNullArgument);
    EXPECT_EQ(beEncodeChunk(handle, 4, samples.data(), output.data(), nullptr), kVorxNullArgument);
    // A refused flush must not count as a flush; otherwise the encode at the end would answer
    // kVorxStreamFlushed.
    EXPECT_EQ(beDeinitStream(handle, nullptr, &produced), kVorxNullArgument);
    EXPECT_EQ(beDeinitStream(handle, output.data(), nullptr), kVorxNullArgument);
    // The stream is not flushed yet, so this also fixes an order: the null path is reported ahead
    // of kVorxStreamNotFlushed.
    EXPECT_EQ(beWriteInfoTag(handle, nullptr), kVorxNullArgument);
    EXPECT_EQ(beWriteVBRHeader(nullptr), kVorxNullArgument);
    // None of them spoilt the stream.
    EXPECT_EQ(encode(4), kVorxOk);
}

// A single sample is enough to bring out the whole reserved frame, ahead of any encoded audio.
TEST_F(OpenStream, TheFirstBytesAreTheReservedInfoFrame) {
    ASSERT_EQ(encode(1), kVorxOk);
    // 144000 * 128 / 44100 is 417.96, cut to 417. The assertion is fatal because the lines below
    // index into these bytes.
    ASSERT_EQ(produced, 417U);  // 128 kbit/s at 44100 Hz, unpadded
    EXPECT_EQ(output[0], 0xFF);
    // With 0xFF before it, this byte completes the sync bits and says MPEG-1, Layer III, no
    // checksum. The header takes 4 bytes and the side information of a two-channel frame 32, which
    // puts the Info mark at byte 36.
    EXPECT_EQ(output[1], 0xFB);
    for (std::size_t i = 4; i < 36; ++i) EXPECT_EQ(output[i], 0) << "side information byte " << i;
    EXPECT_EQ(std::memcmp(&output[36], "Info", 4), 0);
    // Reserved: no field claims anything yet.
    for (std::size_t i = 40; i < 44; ++i) EXPECT_EQ(output[i], 0);
}

// The Info frame takes the stream's own bitrate unless that frame is too
// small for the Info data; then the lowest bitrate whose frame holds it.
// Where that happens, mix by mix, is what the reference promises.
std::uint32_t documentedInfoBitrate(std::uint32_t sampleRate, std::uint32_t bitrate, std::uint32_t mode) {
    // The frame grows from 180 bytes at 40 kbit/s to 216 at 48.
    if (sampleRate == 32000 && bitrate <= 40) return 48;
    if (sampleRate == 44100 && bitrate <= 56) return 64;
    if (sampleRate == 48000 && mode == 3 && bitrate <= 56) return 64;
    // Only at 48000 Hz does the mode matter. At 64 kbit/s the frame has 192 bytes, enough for mono
    // but not for two channels, whose side information is 15 bytes longer (32 against 17); those
    // go up to 80 kbit/s and 240 bytes.
    if (sampleRate == 48000 && mode != 3 && bitrate <= 64) return 80;
    return bitrate;
}

TEST(InfoFrame, IsLargerThanTheStreamsFramesOnlyForTheDocumentedMixes) {
    const std::uint32_t kBitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    unsigned accepted = 0, larger = 0;
    for (const std::uint32_t rate : {32000U, 44100U, 48000U}) {
        for (std::uint32_t mode = 0; mode < 4; ++mode) {
            for (const std::uint32_t bitrate : kBitrates) {
                // The refused mixes would fail the open below; the InitStream cases cover them.
                if (isRefusedSetting(rate, bitrate, mode)) continue;
                // Names the mix in any failure below, which the line number alone would not tell.
                SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(bitrate) + " kbit/s, mode " +
                             std::to_string(mode));
                StreamSettings settings = settingsFor(rate, bitrate, mode);
                std::uint32_t samples = 0, bufferSize = 0, produced = 0;
                StreamHandle handle = 0;
                ASSERT_EQ(beInitStream(&settings, &samples, &bufferSize, &handle), kVorxOk);
                std::vector<std::uint8_t> output(bufferSize);
                const std::int16_t sample = 0;
                ASSERT_EQ(beEncodeChunk(handle, 1, &sample, output.data(), &produced), kVorxOk);
                // Closed without a flush, so the stream is released here and no records pile up
                // over the loop.
                ASSERT_EQ(beCloseStream(handle), kVorxOk);
                const std::uint32_t infoBitrate = documentedInfoBitrate(rate, bitrate, mode);
                // A frame holds 1152 samples per channel, hence 1152 / 8 * 1000 = 144000, and the
                // division drops the fraction. For 44100 Hz and 32 kbit/s the Info frame is at 64
                // kbit/s: 144000 * 64 / 44100 gives 208 bytes.
                EXPECT_EQ(produced, 144000U * infoBitrate / rate);  // unpadded
                ++accepted;
                if (infoBitrate != bitrate) ++larger;
            }
        }
    }
    // The loops make 3 * 4 * 14 = 168 mixes, of which 3 are refused. A change to the refused list
    // or to the bitrates changes this total.
    EXPECT_EQ(accepted, 165U);
    // 8 mixes at 32000 Hz (2 bitrates in 4 modes), 16 at 44100 Hz (4 in 4), and at 48000 Hz 4 in
    // mono and 5 * 3 = 15 in the other modes: 43.
    EXPECT_EQ(larger, 43U);
}

TEST_F(OpenStream, AfterTheFlushOnlyCloseAndTagWritersAreTaken) {
    // The encode is needed for the last three checks: a flushed stream that handed out bytes is
    // remembered after its close and answers kVorxStreamClosed, while one without bytes would
    // answer kVorxUnknownHandle.
    ASSERT_EQ(encode(samplesPerChunk), kVorxOk);
    ASSERT_EQ(flush(), kVorxOk);
    EXPECT_EQ(flush(), kVorxStreamFlushed);
    EXPECT_EQ(encode(4), kVorxStreamFlushed);
    ASSERT_EQ(beCloseStream(handle), kVorxOk);
    EXPECT_EQ(beCloseStream(handle), kVorxStreamClosed);
    EXPECT_EQ(encode(4), kVorxStreamClosed);
    EXPECT_EQ(flush(), kVorxStreamClosed);
}

// The test makes no such file, so the answer also shows that the stream's state is judged before
// the file is looked at.
TEST_F(OpenStream, TagWriterBeforeTheFlushIsRefused) {
    EXPECT_EQ(beWriteInfoTag(handle, "anything.mp3"), kVorxStreamNotFlushed);
}

// Without a flush there is no finished record to keep for a tag writer, so the handle becomes
// unknown instead of closed.
TEST_F(OpenStream, ClosedUnflushedStreamIsReleasedAtOnce) {
    ASSERT_EQ(encode(samplesPerChunk), kVorxOk);
    ASSERT_EQ(beCloseStream(handle), kVorxOk);
    EXPECT_EQ(encode(4), kVorxUnknownHandle);
    EXPECT_EQ(beWriteInfoTag(handle, "anything.mp3"), kVorxUnknownHandle);
}

// Nothing was handed out, so no file can be completed with its record.
TEST_F(OpenStream, FlushedStreamWithoutBytesIsReleasedAtItsClose) {
    ASSERT_EQ(flush(), kVorxOk);
    // With no samples encoded, even the reserved Info frame is not handed out.
    ASSERT_EQ(produced, 0U);
    ASSERT_EQ(beCloseStream(handle), kVorxOk);
    EXPECT_EQ(beWriteInfoTag(handle, "anything.mp3"), kVorxUnknownHandle);
}

TEST(UnknownHandles, EveryCallRefusesThem) {
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t chunk = 0, bufferSize = 0;
    StreamHandle open = 0;
    // A live stream supplies valid sizes for the other arguments, and makes sure the handles are
    // refused while the library does have a stream open.
    ASSERT_EQ(beInitStream(&settings, &chunk, &bufferSize, &open), kVorxOk);
    std::vector<std::int16_t> samples(chunk, 0);
    std::vector<std::uint8_t> output(bufferSize);
    std::uint32_t produced = 0;
    for (const StreamHandle handle : {StreamHandle{0}, open + 1000, StreamHandle{0xFFFFFFFF}}) {
        EXPECT_EQ(beEncodeChunk(handle, 4, samples.data(), output.data(), &produced), kVorxUnknownHandle);
        EXPECT_EQ(beDeinitStream(handle, output.data(), &produced), kVorxUnknownHandle);
        EXPECT_EQ(beCloseStream(handle), kVorxUnknownHandle);
        EXPECT_EQ(beWriteInfoTag(handle, "anything.mp3"), kVorxUnknownHandle);
    }
    // The refused calls left the real stream open and in order.
    EXPECT_EQ(beCloseStream(open), kVorxOk);
}

TEST(SeveralStreams, AreOpenAtOnceUnderTheirOwnHandles) {
    StreamSettings stereo = fixedStreamSettings();
    StreamSettings mono = settingsFor(48000, 64, 3);
    std::uint32_t chunk[2] = {}, bufferSize[2] = {};
    StreamHandle handle[2] = {};
    ASSERT_EQ(beInitStream(&stereo, &chunk[0], &bufferSize[0], &handle[0]), kVorxOk);
    ASSERT_EQ(beInitStream(&mono, &chunk[1], &bufferSize[1], &handle[1]), kVorxOk);
    EXPECT_NE(handle[0], handle[1]);
    EXPECT_EQ(chunk[0], 2304U);
    EXPECT_EQ(chunk[1], 1152U);
    // Closing one leaves the other working.
    ASSERT_EQ(beCloseStream(handle[0]), kVorxOk);
    std::vector<std::int16_t> samples(chunk[1], 0);
    std::vector<std::uint8_t> output(bufferSize[1]);
    std::uint32_t produced = 0;
    EXPECT_EQ(beEncodeChunk(handle[1], chunk[1], samples.data(), output.data(), &produced), kVorxOk);
    EXPECT_EQ(beCloseStream(handle[1]), kVorxOk);
}

// Shared by the tests that complete files on disk; the tone is the audio for the streams whose
// tags they write.
class TagWriters : public ::testing::Test {
protected:
    library_runs::TempDir dir;
    std::vector<std::int16_t> tone = library_runs::chirp(0.5, 44100, 2, 0.5);
};

TEST_F(TagWriters, LeaveAFileThatIsNotOursUnchanged) {
    const std::string path = dir.path("other.mp3");
    // The fill holds no 0xFF byte, so no frame header can be found anywhere in it.
    const std::vector<std::uint8_t> other(5000, 0x5A);
    ASSERT_TRUE(mp3_check::writeFile(path, other));
    EXPECT_EQ(beWriteVBRHeader(path.c_str()), kVorxNotOurStream);
    library_runs::Encoding run = library_runs::encode(fixedStreamSettings(), tone);
    ASSERT_EQ(run.failure, kVorxOk);
    EXPECT_EQ(beWriteInfoTag(run.handle, path.c_str()), kVorxNotOurStream);
    // Compared after both writers have refused, so neither may have changed a byte.
    EXPECT_EQ(mp3_check::readFile(path), other);
    // The record stays for the right file.
    const std::string own = dir.path("own.mp3");
    ASSERT_TRUE(mp3_check::writeFile(own, run.bytes));
    EXPECT_EQ(beWriteInfoTag(run.handle, own.c_str()), kVorxOk);
    // Writing the tag uses up the record: the same call on the same file succeeds once, and then
    // the handle is unknown.
    EXPECT_EQ(beWriteInfoTag(run.handle, own.c_str()), kVorxUnknownHandle);
}

TEST_F(TagWriters, MissingFileIsUnreadable) {
    EXPECT_EQ(beWriteVBRHeader(dir.path("none.mp3").c_str()), kVorxFileUnreadable);
}

// What each writer is handed in place of a file on disk. The FIFO has a
// writer with bytes in it, so a writer that opened and read it would come
// back with another code at once rather than wait for ever.
enum class SpecialFile { fifo, device, directory };

struct SpecialFileCase {
    const char* label;
    SpecialFile kind;
};

// Takes the parameter through WithParamInterface because TagWriters already derives from Test;
// TestWithParam would bring in a second Test base.
class TagWritersRefuse : public TagWriters, public ::testing::WithParamInterface<SpecialFileCase> {
protected:
    // Only the FIFO case opens a descriptor; the others leave it at -1.
    void TearDown() override {
        if (fifoEnd >= 0) ::close(fifoEnd);
    }

    // Returns a name of the given kind, making the node in the temporary directory except for the
    // device, which already exists. The checks are EXPECT since the fatal ones cannot be used in a
    // function that returns a value.
    std::string make(SpecialFile kind) {
        const std::string path = dir.path("take.wav.mp3");
        if (kind == SpecialFile::device) return "/dev/null";
        if (kind == SpecialFile::directory) {
            EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
            return path;
        }
        EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
        // Opened for both reading and writing, a FIFO on Linux does not wait for another end, and
        // its bytes stay as long as this descriptor is open. O_NONBLOCK lets leftInFifo return at
        // once when the FIFO is empty.
        fifoEnd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        EXPECT_EQ(::write(fifoEnd, kWaiting, sizeof kWaiting), static_cast<ssize_t>(sizeof kWaiting));
        return path;
    }

    // The bytes still in the FIFO: all of them, if nobody opened it to read.
    std::string leftInFifo() const {
        char bytes[64] = {};
        const ssize_t count = ::read(fifoEnd, bytes, sizeof bytes);
        // An empty FIFO makes read return -1, which becomes an empty string. Reading drains the
        // FIFO, so a second call would no longer see the bytes.
        return count > 0 ? std::string(bytes, static_cast<std::size_t>(count)) : "";
    }

    static constexpr char kWaiting[] = "bytes that are not a frame";
    int fifoEnd = -1;
};

TEST_P(TagWritersRefuse, WithoutOpeningTheName) {
    const std::string path = make(GetParam().kind);
    EXPECT_EQ(beWriteVBRHeader(path.c_str()), kVorxNotAFileOnDisk);
    library_runs::Encoding run = library_runs::encode(fixedStreamSettings(), tone);
    ASSERT_EQ(run.failure, kVorxOk);
    EXPECT_EQ(beWriteInfoTag(run.handle, path.c_str()), kVorxNotAFileOnDisk);
    if (GetParam().kind == SpecialFile::fifo) {
        // The length is given because the terminating zero was written too: 27 bytes, where a
        // string built from the pointer alone would have 26.
        EXPECT_EQ(leftInFifo(), std::string(kWaiting, sizeof kWaiting));
    }
    // The record stays for the real file.
    const std::string own = dir.path("own.mp3");
    ASSERT_TRUE(mp3_check::writeFile(own, run.bytes));
    EXPECT_EQ(beWriteInfoTag(run.handle, own.c_str()), kVorxOk);
}

INSTANTIATE_TEST_SUITE_P(TagWriters, TagWritersRefuse,
                         ::testing::Values(SpecialFileCase{"Fifo", SpecialFile::fifo},
                                           SpecialFileCase{"Device", SpecialFile::device},
                                           SpecialFileCase{"Directory", SpecialFile::directory}),
                         [](const ::testing::TestParamInfo<SpecialFileCase>& param) { return param.param.label; });

// Both streams have the same settings and differ in their audio, so the settings alone cannot tell
// the files apart. The file is the library's own work, hence kVorxFileMismatch and not
// kVorxNotOurStream.
TEST_F(TagWriters, InfoTagRefusesAnotherStreamsFile) {
    library_runs::Encoding first = library_runs::encode(fixedStreamSettings(), tone);
    library_runs::Encoding second = library_runs::encode(fixedStreamSettings(), library_runs::chirp(1.0, 44100, 2, 0.5));
    const std::string path = dir.path("second.mp3");
    ASSERT_TRUE(mp3_check::writeFile(path, second.bytes));
    EXPECT_EQ(beWriteInfoTag(first.handle, path.c_str()), kVorxFileMismatch);
    EXPECT_EQ(mp3_check::readFile(path), second.bytes);
    // The refusal cost the second stream nothing: its own record still completes the same file.
    EXPECT_EQ(beWriteInfoTag(second.handle, path.c_str()), kVorxOk);
}

TEST(Version, RecordIsFilled) {
    LibraryVersionInfo info = {};
    // Filled with a pattern so that fields the library does not write show up: a day or month left
    // at 0xAA bytes falls outside its range, and a homepage left so has no terminating zero.
    std::memset(&info, 0xAA, sizeof info);
    beVersion(&info);
    // The expected numbers are macros supplied from outside this source, so they are compared with
    // what the library reports about itself.
    EXPECT_EQ(info.libraryMajor, VORX_TEST_PROJECT_MAJOR);
    EXPECT_EQ(info.libraryMinor, VORX_TEST_PROJECT_MINOR);
    EXPECT_EQ(info.engineMajor, VORX_TEST_SHINE_MAJOR);
    EXPECT_EQ(info.engineMinor, VORX_TEST_SHINE_MINOR);
    EXPECT_GE(info.day, 1);
    EXPECT_LE(info.day, 31);
    EXPECT_GE(info.month, 1);
    EXPECT_LE(info.month, 12);
    EXPECT_GE(info.year, 2025);
    // The search for the zero stays within the field. It must succeed before strlen is called,
    // which would otherwise run on past the end of the record.
    const void* end = std::memchr(info.homepage, 0, sizeof info.homepage);
    ASSERT_NE(end, nullptr);
    EXPECT_GT(std::strlen(info.homepage), 0U);
}

}  // namespace
