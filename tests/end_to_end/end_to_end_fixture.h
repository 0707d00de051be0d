#ifndef VORX_TESTS_END_TO_END_FIXTURE_H
#define VORX_TESTS_END_TO_END_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "case_label.h"
#include "fake_plan.h"
#include "logged_calls.h"
#include "program_run.h"

namespace fs = std::filesystem;

// Where a case puts the encoder library.
enum class LibraryPlace {
    besideProgram,      // found by the loader's first, bare-name attempt
    relativeLocation,   // only at ..\..\output\ of the working directory
};

struct RunOptions {
    // The program's name as it is invoked, relative to the working directory.
    std::string programName = "../../bin/vorx_demo";
    bool outputToTerminal = false;
    // Makes requests for gigabytes fail, as on a machine without them.
    bool memoryLimited = false;
    // No file the program writes may grow past this many bytes; unset for
    // no limit. Keep it above a few KiB: the fake's log and the captured
    // standard output are files of the program too.
    bool fileSizeLimited = false;
    std::uint64_t fileSizeLimit = 0;
};

// Each case gets a fresh directory:
//   bin/vorx_demo      a copy of the program (its run path is its own folder)
//   run/here/          the working directory, holding the input
//   output/            ..\..\output\ as seen from run/here
//   plan, calls.log    the fake's plan and its log of calls
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void installLibrary(const std::string& variant, LibraryPlace place);
    // The full fake beside the program, with this plan.
    void useFullLibrary(const std::string& planLines = "");
    // The plan's lines; the log's location is added.
    void writePlan(const std::string& lines);

    void writeWorkFile(const std::string& name, const std::string& bytes) const;
    std::string readWorkFile(const std::string& name) const;
    bool workFileExists(const std::string& name) const;
    // Names in the working directory, sorted.
    std::vector<std::string> workFiles() const;

    ProgramRun run(const std::vector<std::string>& arguments, const RunOptions& options = {});
    std::vector<LoggedCall> loggedCalls() const;
    const fake_encoder::FakePlan& plan() const { return plan_; }

    fs::path root_;
    fs::path programDir_;
    fs::path workDir_;
    fs::path fallbackDir_;

private:
    fake_encoder::FakePlan plan_;
};

// The single cases, named after what they exercise.
using CommandLineTest = EndToEndTest;
using StreamSetUpTest = EndToEndTest;
using EncodingLoopTest = EndToEndTest;

// Bytes that look like samples and differ at every position, so that a
// lost or reordered sample shows.
std::string inputOfSize(std::size_t size, unsigned seed = 1);

// The banner that the fake's default version record gives.
extern const char* const kDefaultBanner;

#endif
