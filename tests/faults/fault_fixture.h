#ifndef VORX_TESTS_FAULT_FIXTURE_H
#define VORX_TESTS_FAULT_FIXTURE_H

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "end_to_end_fixture.h"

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

FileFingerprint fingerprintOf(const fs::path& path);

// Every case starts from the end-to-end fixture's fresh directory; the
// inputs it lays out are remembered, so that a case can check that the run
// left each of them exactly as it was.
class FaultTest : public EndToEndTest {
protected:
    void writeInput(const std::string& name, const std::string& bytes);
    // A file of this size that takes no room and reads as zeros.
    void writeSparseInput(const std::string& name, std::uint64_t size);
    // For names longer than the system takes in one path from the test's
    // own directory: built one directory at a time below the working one.
    void writeDeepInput(const std::string& relativeName, const std::string& bytes);
    void expectInputsUnchanged() const;
    // Takes the input's fingerprint again, after the case itself has
    // touched it (a new hard link changes its status).
    void rememberInput(const std::string& name);

private:
    std::map<std::string, FileFingerprint> inputs_;
};

// The first count lines of a run of progress lines (each ends in '\r').
std::string firstProgressLines(const std::string& progress, std::size_t count);

// A name component of exactly this many characters.
std::string nameOfLength(std::size_t length, const std::string& ending = ".wav");

#endif
