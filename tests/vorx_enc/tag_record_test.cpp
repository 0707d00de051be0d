// The Info frame filled from the stream's own record: the checks that tell
// another stream's file without reading it whole, streams of 4 GiB and
// more, and the table of contents sampled in flat memory.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tag/info_tag_writer.h"
#include "library_runs.h"
#include "mpeg/crc16.h"
#include "mp3_check.h"
#include "vorx_enc/vorx_enc.h"
#include "stream/stream_record.h"
#include "tag/toc_sampler.h"

namespace {

// The first frame of a file, into a file of its own, for readInfoHeader.
std::string firstFrameAlone(const std::string& path, const std::string& into, std::size_t bytes) {
    std::vector<std::uint8_t> frame(bytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    const std::size_t read = std::fread(frame.data(), 1, bytes, file);
    std::fclose(file);
    if (read != bytes || !mp3_check::writeFile(into, frame)) return "";
    return into;
}

bool writeAt(std::FILE* file, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fwrite(bytes, 1, count, file) == count;
}

class TagRecord : public ::testing::Test {
protected:
    void SetUp() override {
        run = library_runs::encode(fixedStreamSettings(), library_runs::chirp(0.5, 44100, 2, 0.5));
        ASSERT_EQ(run.failure, kVorxOk);
        lengths = mp3_check::frameLengths(run.bytes);
        ASSERT_GE(lengths.size(), 3U);
    }

    // A sparse file of `streamBytes` that begins as the stream does and ends
    // with its last frame, and the record that matches it.
    vorx::StreamRecord sparseStream(const std::string& path, std::uint64_t streamBytes) {
        const std::size_t info = lengths[0], first = lengths[1], last = lengths.back();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        EXPECT_TRUE(writeAt(file, 0, run.bytes.data(), info + first));
        EXPECT_TRUE(writeAt(file, streamBytes - last, &run.bytes[run.bytes.size() - last], last));
        std::fclose(file);
        vorx::StreamRecord record;
        record.audioFrames = static_cast<std::uint32_t>(streamBytes / 418);
        record.streamBytes = streamBytes;
        record.infoFrameBytes = static_cast<std::uint32_t>(info);
        record.gapless.encoderDelay = 528;
        record.gapless.padding = 100;
        record.audioBitrate = 128;
        record.firstFrameBytes = static_cast<std::uint32_t>(first);
        record.firstFrameCheck = vorx::frameCheck(&run.bytes[info], first);
        record.lastFrameBytes = static_cast<std::uint32_t>(last);
        record.lastFrameCheck = vorx::frameCheck(&run.bytes[run.bytes.size() - last], last);
        return record;
    }

    library_runs::TempDir dir;
    library_runs::Encoding run;
    std::vector<std::size_t> lengths;
};

struct SizeCase {
    std::uint64_t streamBytes;
    std::uint32_t flags;   // frames 1, bytes 2, TOC 4, quality 8
    std::uint32_t bytesField;
};

// The byte count is a 32-bit field: from 2^32 bytes on it is left out,
// its flag cleared, and what follows moves up, as readers of the flags
// expect; the delays are still found after it.
TEST_F(TagRecord, AStreamOf4GiBOrMoreLeavesTheByteCountOut) {
    const SizeCase cases[] = {
        {0xFFFFFFFFULL, 0x0F, 0xFFFFFFFFU},
        {0x100000000ULL, 0x0D, 0},
        {0x100000000ULL + 12345, 0x0D, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.streamBytes);
        const std::string path = dir.path("large.mp3");
        const vorx::StreamRecord record = sparseStream(path, c.streamBytes);
        ASSERT_EQ(vorx::completeInfoTag(path.c_str(), &record), kVorxOk);
        const mp3_check::InfoHeader info =
            mp3_check::readInfoHeader(firstFrameAlone(path, dir.path("info.mp3"), lengths[0]));
        ASSERT_TRUE(info.present);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.frames, record.audioFrames);
        EXPECT_EQ(info.bytes, c.bytesField);
        EXPECT_TRUE(info.hasDelays);
        EXPECT_EQ(info.encoderDelay, 528U);
        EXPECT_EQ(info.padding, 100U);
        ::unlink(path.c_str());
    }
}

TEST_F(TagRecord, RefusesAFileWhoseLastFrameIsAnotherOrThatGoesOn) {
    const std::string path = dir.path("take.mp3");
    std::vector<std::uint8_t> other = run.bytes;
    other[other.size() - 20] ^= 0x55;
    ASSERT_TRUE(mp3_check::writeFile(path, other));
    EXPECT_EQ(beWriteInfoTag(run.handle, path.c_str()), kVorxFileMismatch);
    EXPECT_EQ(mp3_check::readFile(path), other);
    // One more frame of the stream after its end: a longer stream.
    std::vector<std::uint8_t> longer = run.bytes;
    longer.insert(longer.end(), run.bytes.end() - static_cast<std::ptrdiff_t>(lengths.back()), run.bytes.end());
    ASSERT_TRUE(mp3_check::writeFile(path, longer));
    EXPECT_EQ(beWriteInfoTag(run.handle, path.c_str()), kVorxFileMismatch);
    // Another tool's tag after the stream does not make it another stream.
    std::vector<std::uint8_t> tagged = run.bytes;
    tagged.insert(tagged.end(), 128, 'T');
    ASSERT_TRUE(mp3_check::writeFile(path, tagged));
    EXPECT_EQ(beWriteInfoTag(run.handle, path.c_str()), kVorxOk);
}

// The record's counts and table, gathered as the frames went out, are what
// a reading of the whole file gives. (Its checksum is checked against the
// file's bytes with the main job's tests; the file alone writes none.)
TEST_F(TagRecord, GivesTheCountsAndTableThatTheFileGives) {
    for (const double seconds : {0.5, 70.0}) {
        SCOPED_TRACE(seconds);
        library_runs::Encoding stream =
            library_runs::encode(fixedStreamSettings(), library_runs::chirp(seconds, 44100, 2, 0.5));
        ASSERT_EQ(stream.failure, kVorxOk);
        const std::string fromRecord = dir.path("record.mp3"), fromFile = dir.path("file.mp3");
        ASSERT_TRUE(mp3_check::writeFile(fromRecord, stream.bytes));
        ASSERT_TRUE(mp3_check::writeFile(fromFile, stream.bytes));
        ASSERT_EQ(beWriteInfoTag(stream.handle, fromRecord.c_str()), kVorxOk);
        ASSERT_EQ(beWriteVBRHeader(fromFile.c_str()), kVorxOk);
        const std::vector<std::uint8_t> a = mp3_check::readFile(fromRecord), b = mp3_check::readFile(fromFile);
        // Stereo: the data area at 36, its fields and table up to 156.
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(std::equal(a.begin() + 36, a.begin() + 156, b.begin() + 36));
    }
}

// Offsets of frames of 417 and 418 bytes, as the engine makes them.
std::vector<std::uint64_t> offsetsOf(std::uint64_t frames) {
    std::vector<std::uint64_t> offsets;
    std::uint64_t at = 417;
    for (std::uint64_t i = 0; i < frames; ++i) {
        offsets.push_back(at);
        at += i % 49 < 24 ? 417U : 418U;
    }
    offsets.push_back(at);  // the end
    return offsets;
}

TEST(TocSampler, IsExactUpToItsCheckpointsAndAFrameOrSoEarlyBeyond) {
    for (const std::uint64_t frames : {std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{vorx::TocSampler::kCheckpoints},
                                       std::uint64_t{vorx::TocSampler::kCheckpoints + 1}, std::uint64_t{500000}}) {
        SCOPED_TRACE(frames);
        const std::vector<std::uint64_t> offsets = offsetsOf(frames);
        vorx::TocSampler sampler;
        for (std::uint64_t i = 0; i < frames; ++i) sampler.addFrame(offsets[i]);
        const std::uint64_t bytes = offsets.back();
        const std::array<std::uint8_t, vorx::kTocEntries> table = sampler.table(bytes);
        for (std::size_t i = 0; i < vorx::kTocEntries; ++i) {
            const std::uint64_t exact = offsets[i * frames / vorx::kTocEntries] * 256 / bytes;
            if (frames <= vorx::TocSampler::kCheckpoints) {
                EXPECT_EQ(table[i], exact) << i;
            } else {
                // Never late, and less than one entry early.
                EXPECT_LE(table[i], exact) << i;
                EXPECT_GE(table[i] + 1U, exact) << i;
            }
        }
    }
}

// The checksum bit by bit, as its definition gives it.
std::uint16_t crc16BitByBit(const std::vector<std::uint8_t>& bytes) {
    unsigned crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xA001U : crc >> 1;
    }
    return static_cast<std::uint16_t>(crc);
}

// The music checksum is made a segment at a time, eight bytes a step, and
// joined in stream order: every length and split must give the checksum of
// the whole, up to lengths whose every bit the join uses.
TEST(MusicChecksum, AnySplitJoinsToTheWholesChecksum) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(300000);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const auto crcOf = [&bytes](std::size_t from, std::size_t to) {
        return vorx::crc16(bytes.data() + from, to - from);
    };
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                                     std::size_t{417}, std::size_t{4096 + 3}, bytes.size()}) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> whole(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const std::uint16_t expected = crc16BitByBit(whole);
        ASSERT_EQ(crcOf(0, length), expected);
        for (const std::size_t split : {std::size_t{0}, length / 3, length / 2 + 1, length}) {
            if (split > length) continue;
            SCOPED_TRACE(split);
            EXPECT_EQ(vorx::crc16Joined(crcOf(0, split), crcOf(split, length), length - split), expected);
            // Continued from a running checksum, as the tag writer's scan does.
            EXPECT_EQ(vorx::crc16(bytes.data() + split, length - split, crcOf(0, split)), expected);
        }
    }
    // Zeros after A, checked byte by byte past a whole period of the
    // polynomial: 0x8005 is (x + 1)(x^15 + x + 1), the second primitive, so
    // x^(8n) repeats every 32767 bytes. That lets a length of 2^40 and more,
    // whose every bit the join uses, be checked against a short one.
    constexpr std::uint64_t kPeriod = 32767;
    const std::uint16_t a = crcOf(0, 1000);
    const std::vector<std::uint8_t> zeros(kPeriod + 5, 0);
    EXPECT_EQ(vorx::crc16Joined(a, 0, zeros.size()), vorx::crc16(zeros.data(), zeros.size(), a));
    EXPECT_EQ(vorx::crc16Joined(a, 0, 5), vorx::crc16(zeros.data(), 5, a));
    EXPECT_EQ(vorx::crc16Joined(a, 0, 5 + (kPeriod << 25)), vorx::crc16Joined(a, 0, 5));
    EXPECT_NE(vorx::crc16Joined(a, 0, 6 + (kPeriod << 25)), vorx::crc16Joined(a, 0, 5));
}

}  // namespace
