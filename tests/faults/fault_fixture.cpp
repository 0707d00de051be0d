/*
 * Lays out input files in the test's work directory and detects whether a program run altered
 * them. writeInput and writeSparseInput end in rememberInput, which stores a fingerprint under the
 * file's name; expectInputsUnchanged takes new fingerprints after the run and compares them. An
 * input that the case itself touches needs another rememberInput before the run, or the comparison
 * fails. The free functions cut expected progress text and build names of a set length.
 */
#include "fault_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace {

// Reading a file of several GiB back takes seconds; past this size the
// blocks and times tell a written file apart well enough.
constexpr std::uint64_t kLargestHashedFile = 64u << 20;

std::uint64_t contentHash(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    char buffer[1 << 16];
    // The last read usually comes up short and sets the fail state, yet gcount still reports its
    // bytes; without that second test the tail would not be hashed.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        for (std::streamsize i = 0; i < file.gcount(); ++i) {
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 0x100000001b3ULL;
        }
    }
    return hash;
}

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
}

// write may take fewer bytes than asked, so each round resumes at done.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count <= 0) throw std::runtime_error("cannot write the input");
        done += static_cast<std::size_t>(count);
    }
}

}  // namespace

bool FileFingerprint::operator==(const FileFingerprint& other) const {
    // The access time is not compared, so a run may read its inputs.
    return size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs &&
           blocks == other.blocks && mode == other.mode && contentHash == other.contentHash;
}

FileFingerprint fingerprintOf(const fs::path& path) {
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("no input " + path.string());
    FileFingerprint print;
    print.size = static_cast<std::uint64_t>(status.st_size);
    print.modifiedNs = nanoseconds(status.st_mtim);
    print.changedNs = nanoseconds(status.st_ctim);
    print.blocks = static_cast<std::uint64_t>(status.st_blocks);
    print.mode = status.st_mode;
    // Larger or non-regular files keep hash 0, leaving size, times, blocks and mode to show a
    // change.
    if (S_ISREG(status.st_mode) && print.size <= kLargestHashedFile) print.contentHash = contentHash(path);
    return print;
}

void FaultTest::rememberInput(const std::string& name) { inputs_[name] = fingerprintOf(workDir_ / name); }

void FaultTest::writeInput(const std::string& name, const std::string& bytes) {
    writeWorkFile(name, bytes);
    rememberInput(name);
}

void FaultTest::writeSparseInput(const std::string& name, std::uint64_t size) {
    const fs::path path = workDir_ / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    rememberInput(name);
}

// Records no fingerprint, since fingerprintOf needs the whole path in one call. The directories
// must not exist yet: mkdirat fails on one that does.
void FaultTest::writeDeepInput(const std::string& relativeName, const std::string& bytes) {
    int directory = ::open(workDir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    fs::path name(relativeName);
    for (const fs::path& part : name.parent_path()) {
        ASSERT_EQ(::mkdirat(directory, part.c_str(), 0755), 0) << part;
        const int inner = ::openat(directory, part.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(directory);
        ASSERT_GE(inner, 0);
        directory = inner;
    }
    const int file = ::openat(directory, name.filename().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::close(directory);
    ASSERT_GE(file, 0);
    writeAll(file, bytes);
    ::close(file);
}

void FaultTest::expectInputsUnchanged() const {
    for (const auto& [name, before] : inputs_) {
        EXPECT_TRUE(fingerprintOf(workDir_ / name) == before) << "the run changed its input " << name;
    }
}

std::string firstProgressLines(const std::string& progress, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t line = 0; line < count; ++line) {
        // Each pass moves end just past one '\r', so count 0 gives an empty string.
        end = progress.find('\r', end);
        if (end == std::string::npos) throw std::logic_error("fewer progress lines than asked for");
        ++end;
    }
    return progress.substr(0, end);
}

std::string nameOfLength(std::size_t length, const std::string& ending) {
    // length must be at least ending.size(): 250 with ".wav" gives 246 times 'n' plus the ending.
    return std::string(length - ending.size(), 'n') + ending;
}
