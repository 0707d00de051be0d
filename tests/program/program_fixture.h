#ifndef VORX_TESTS_PROGRAM_FIXTURE_H
#define VORX_TESTS_PROGRAM_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "case_label.h"
#include "fake_plan.h"
#include "logged_calls.h"
#include "program_run.h"
#include "tone_wav.h"

namespace fs = std::filesystem;

// Where a case puts the encoder library.
enum class LibraryPlace {
    besideProgram,      // found by the loader's first, bare-name attempt
    relativeLocation,   // only at ..\..\output\ of the working directory
};

struct RunOptions {
    // The program's name as it is invoked, relative to the working directory.
    std::string programName = "../../bin/vorx_demo";
    StreamConnection standardInput{StreamConnection::Kind::nullDevice};
    StreamConnection standardOutput;
    StreamConnection standardError;
    // Makes requests for gigabytes fail, as on a machine without them.
    bool memoryLimited = false;
    // No file the program writes may grow past this many bytes; unset for
    // no limit. Keep it above a few KiB: the fake's log and the captured
    // standard output are files of the program too.
    bool fileSizeLimited = false;
    std::uint64_t fileSizeLimit = 0;
};

// What tells that a file was written to: its size, times and blocks, and
// for files small enough to read quickly, a hash of its content. A sparse
// file that anything wrote to gains blocks and a new modification time.
struct FileFingerprint {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint64_t blocks = 0;
    mode_t mode = 0;
    std::uint64_t contentHash = 0;

    bool operator==(const FileFingerprint& other) const;
};

// Each case gets a fresh directory:
//   bin/vorx_demo      a copy of the program (its run path is its own folder)
//   run/here/          the working directory, holding the input
//   output/            ..\..\output\ as seen from run/here
//   plan, calls.log    the fake's plan and its log of calls
// The inputs a case lays out are remembered, and at its end the fixture
// checks that the run left each of them exactly as it was.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void installLibrary(const std::string& variant, LibraryPlace place);
    // The full fake beside the program, with this plan.
    void useFullLibrary(const std::string& planLines = "");
    // The plan's lines; the log's location is added.
    void writePlan(const std::string& lines);

    // An input of the run, remembered.
    void writeInput(const std::string& name, const std::string& bytes);
    // A file of this size that takes no room and reads as zeros behind a
    // canonical header, remembered. From 4 GiB on its data size is
    // 0xFFFFFFFF, as a writer that cannot give it leaves it.
    void writeSparseInput(const std::string& name, std::uint64_t size);
    // For names longer than the system takes in one path from the test's
    // own directory: built one directory at a time below the working one.
    // Too deep to be looked at again by its path, so not remembered.
    void writeDeepInput(const std::string& relativeName, const std::string& bytes);
    // Takes the fingerprint of what is there now: an input the case made
    // itself (a directory), or one the case has touched since (a new hard
    // link changes its status).
    void rememberInput(const std::string& name);

    // Any other file of the working directory (an earlier run's output).
    void writeWorkFile(const std::string& name, const std::string& bytes) const;
    std::string readWorkFile(const std::string& name) const;
    bool workFileExists(const std::string& name) const;
    // Everything below the working directory, as sorted relative paths; a
    // directory ends in '/', a symbolic link in " -> " and its target.
    std::vector<std::string> workTree() const;

    // A standard stream on a file of the working directory, opened with
    // these flags (O_APPEND for ">>", O_TRUNC for ">"); closed at the end.
    StreamConnection workFileStream(const std::string& name, int flags);
    // A FIFO of the working directory; the case works its far end.
    std::string makeFifo(const std::string& name) const;

    ProgramRun run(const std::vector<std::string>& arguments, const RunOptions& options = {});
    std::vector<LoggedCall> loggedCalls() const;
    const fake_encoder::FakePlan& plan() const { return plan_; }

    fs::path root_;
    fs::path programDir_;
    fs::path workDir_;
    fs::path fallbackDir_;

private:
    fake_encoder::FakePlan plan_;
    std::map<std::string, FileFingerprint> inputs_;
    std::vector<int> streamFiles_;
};

// Bytes that look like samples and differ at every position, so that a
// lost or reordered sample shows.
std::string inputOfSize(std::size_t size, unsigned seed = 1);

// A canonical WAV input: the 44-byte header of 44100 Hz stereo 16-bit PCM,
// whose data runs to the end of the file, then sampleBytes of inputOfSize.
std::string wavInput(std::size_t sampleBytes, unsigned seed = 1);
// The same bytes in a header of another shape, and where they begin.
struct ShapedInput {
    std::string bytes;
    std::size_t dataOffset = 0;
    std::size_t dataLength = 0;
};
ShapedInput wavInputOf(const tone_wav::HeaderShape& shape, std::size_t sampleBytes, unsigned seed = 1);

// A plan and an input of 600 chunks of 4 samples: their progress lines, some
// 10 KB, overflow standard output's buffer while the loop runs.
extern const char* const kManySmallChunks;
std::string inputOfManySmallChunks();

// A single name component of exactly this many characters.
std::string nameOfLength(std::size_t length, const std::string& ending = ".wav");
// A relative path of exactly this many characters, nested in directories
// because a single component holds at most 255 bytes on Linux.
std::string nestedPathOfLength(std::size_t length, const std::string& ending = ".wav");

// Names as the user may type them: nothing in them is an option, a
// directive or a character set to convert.
struct TypedName {
    const char* label;
    std::string name;
};
const std::vector<TypedName>& typedNames();

// Names of calls in order: the calls up to the stream's opening (loading,
// beVersion, beInitStream), then more.
std::vector<std::string> initThen(const std::vector<std::string>& more = {});
// calls, then more.
std::vector<std::string> then(std::vector<std::string> calls, const std::vector<std::string>& more);
// count calls of beEncodeChunk.
std::vector<std::string> chunks(std::size_t count);

// The first count lines of a run of progress lines (each ends in '\r').
std::string firstProgressLines(const std::string& progress, std::size_t count);

// The banner that the fake's default version record gives.
extern const char* const kDefaultBanner;

#endif
