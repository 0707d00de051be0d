/*
 * Gives each test a private directory tree holding the program, an encoder library, a plan and the
 * inputs, then runs the program there and reads back what it left. SetUp builds the tree and an
 * empty plan; a test then installs a library, writes inputs and calls run(). The plan text is both
 * stored for the library and parsed into plan_, so expectations come from the same settings.
 * Inputs are fingerprinted as they are written and compared again in TearDown. The free functions
 * build input bytes, file names and expected call lists.
 */
#include "program_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "whole_file.h"

const char* const kDefaultBanner =
    "vorx_enc.dll version 1.02 (5/6/2007)\n"
    "vorx_enc Engine 3.04\n"
    "vorx_enc homepage at fake.invalid\n\n";

namespace {

// Reading a file of several GiB back takes seconds; past this size the
// blocks and times tell a written file apart well enough.
constexpr std::uint64_t kLargestHashedFile = 64u << 20;

fs::path freshDirectory() {
    // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
    // real name.
    std::string pattern = (fs::temp_directory_path() / "vorx_program_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    if (!writeWholeFile(path.string(), bytes)) throw std::runtime_error("cannot write " + path.string());
}

// write may take fewer bytes than offered, so the loop goes on from where it stopped. A count of 0
// is treated as a failure too, or the loop could spin forever.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count <= 0) throw std::runtime_error("cannot write the input");
        done += static_cast<std::size_t>(count);
    }
}

std::uint64_t contentHash(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    char buffer[1 << 16];
    // The last read usually falls short and fails, yet gcount() still reports its bytes. A
    // 244-byte file is hashed entirely through that second condition.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        for (std::streamsize i = 0; i < file.gcount(); ++i) {
            // Without the cast, a byte of 0x80 or more could be sign-extended and flip the upper
            // bits of the hash as well.
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 0x100000001b3ULL;
        }
    }
    return hash;
}

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
}

// The access time is left out, since a run has to read its input. Only regular files up to the
// size limit are hashed; for others the metadata alone must reveal a change.
FileFingerprint fingerprintOf(const fs::path& path) {
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("no input " + path.string());
    FileFingerprint print;
    print.size = static_cast<std::uint64_t>(status.st_size);
    print.modifiedNs = nanoseconds(status.st_mtim);
    print.changedNs = nanoseconds(status.st_ctim);
    print.blocks = static_cast<std::uint64_t>(status.st_blocks);
    print.mode = status.st_mode;
    if (S_ISREG(status.st_mode) && print.size <= kLargestHashedFile) print.contentHash = contentHash(path);
    return print;
}

// Walks by directory descriptors, so that paths longer than the system
// takes in one piece are listed too.
void listTree(int directory, const std::string& prefix, std::vector<std::string>& entries) {
    // From here the stream owns the descriptor and closedir closes it, so callers must not close
    // what they pass in.
    DIR* stream = ::fdopendir(directory);
    if (stream == nullptr) throw std::runtime_error("cannot list " + prefix);
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status = {};
        // Links are not followed: a link is listed with its target, and one to a directory is not
        // descended into.
        if (::fstatat(::dirfd(stream), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            throw std::runtime_error("cannot look at " + prefix + name);
        }
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlinkat(::dirfd(stream), name.c_str(), target, sizeof target);
            // readlinkat does not terminate the target with a null, so its length is needed. A
            // failure (-1) is listed as an empty target.
            entries.push_back(prefix + name + " -> " +
                              std::string(target, static_cast<std::size_t>(std::max<ssize_t>(length, 0))));
        } else if (S_ISDIR(status.st_mode)) {
            entries.push_back(prefix + name + "/");
            const int inner = ::openat(::dirfd(stream), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (inner < 0) throw std::runtime_error("cannot open " + prefix + name);
            listTree(inner, prefix + name + "/", entries);
        } else {
            entries.push_back(prefix + name);
        }
    }
    ::closedir(stream);
}

}  // namespace

bool FileFingerprint::operator==(const FileFingerprint& other) const {
    return size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs &&
           blocks == other.blocks && mode == other.mode && contentHash == other.contentHash;
}

// The C++ standard fixes the output of mt19937, so the same size and seed give the same bytes on
// every platform.
std::string inputOfSize(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
    return bytes;
}

// The size is in bytes, not samples: wavInput(200) holds 100 samples of two bytes, which is 4
// chunks at samplesPerChunk=25.
std::string wavInput(std::size_t sampleBytes, unsigned seed) {
    const std::vector<std::uint8_t> header =
        tone_wav::wavHeader(static_cast<std::uint32_t>(sampleBytes), 2, 44100);
    return std::string(header.begin(), header.end()) + inputOfSize(sampleBytes, seed);
}

ShapedInput wavInputOf(const tone_wav::HeaderShape& shape, std::size_t sampleBytes, unsigned seed) {
    const std::string samples = inputOfSize(sampleBytes, seed);
    const std::vector<std::uint8_t> file =
        tone_wav::wavFileOf(shape, std::vector<std::uint8_t>(samples.begin(), samples.end()));
    // The header is built once more just to measure it, so that tests know where the samples start
    // when the header is not the canonical 44 bytes.
    const std::size_t offset = tone_wav::wavHeaderOf(shape, sampleBytes).size();
    return {std::string(file.begin(), file.end()), offset, sampleBytes};
}

const char* const kManySmallChunks = "samplesPerChunk=4\nchunkBytes=3\nflushBytes=2\n";

// Two bytes times 4 samples times 600 makes 4800 bytes, or 600 encode calls under
// kManySmallChunks.
std::string inputOfManySmallChunks() { return wavInput(2 * 4 * 600); }

// The length must be at least that of the ending, or the subtraction wraps around. For 250 with
// ".wav" it puts 246 letters before the ending.
std::string nameOfLength(std::size_t length, const std::string& ending) {
    return std::string(length - ending.size(), 'n') + ending;
}

std::string nestedPathOfLength(std::size_t length, const std::string& ending) {
    std::string path;
    while (path.size() + ending.size() < length) {
        const std::size_t room = length - ending.size() - path.size();
        // A directory takes 201 characters with its slash, and is added only if at least one
        // remains for the file name. Length 500 with ".wav" gives two directories (402), then 94
        // letters and the ending.
        if (room > 201) {
            path += std::string(200, 'd') + "/";
        } else {
            path += std::string(room, 'n');
        }
    }
    return path + ending;
}

const std::vector<TypedName>& typedNames() {
    // Built on the first call, so it can also be used while other files' static objects, such as
    // test suite registrations, are being initialized.
    static const std::vector<TypedName> names = {
        {"Spaces", " take  two .wav "},
        {"NonAsciiUtf8", "z\xc3\xa1znam \xe2\x80\x93 \xe9\x8c\xb2\xe9\x9f\xb3.wav"},
        {"PrintfDirectives", "100%take%s%n%%%d%lu%p.wav"},
        {"LeadingDash", "-take.wav"},
        {"JustADash", "-"},
        {"LooksLikeAnOption", "--help"},
        {"TabAndQuotes", "tab\t\"quoted\" 'single'.wav"},
        {"Of250Characters", nameOfLength(250)},
        // Its output's name is the longest a component can have.
        {"Of251Characters", nameOfLength(251)}};
    return names;
}

std::vector<std::string> initThen(const std::vector<std::string>& more) {
    return then({"loaded", "beVersion", "beInitStream"}, more);
}

// Takes its first list by value and appends to that copy, so calls can be nested without changing
// the caller's list.
std::vector<std::string> then(std::vector<std::string> calls, const std::vector<std::string>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

std::vector<std::string> chunks(std::size_t count) { return std::vector<std::string>(count, "beEncodeChunk"); }

// Each progress line ends in '\r', and the cut falls just behind the count-th one; a count of 0
// gives an empty string. Asking for too many throws, so a wrong expectation cannot pass as a
// shorter text.
std::string firstProgressLines(const std::string& progress, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t line = 0; line < count; ++line) {
        end = progress.find('\r', end);
        if (end == std::string::npos) throw std::logic_error("fewer progress lines than asked for");
        ++end;
    }
    return progress.substr(0, end);
}

void ProgramTest::SetUp() {
    root_ = freshDirectory();
    programDir_ = root_ / "bin";
    // Two levels below the root, so that ..\..\output seen from the working directory is
    // fallbackDir_.
    workDir_ = root_ / "run" / "here";
    fallbackDir_ = root_ / "output";
    fs::create_directories(programDir_);
    fs::create_directories(workDir_);
    fs::create_directories(fallbackDir_);
    fs::copy_file(VORX_DEMO_PROGRAM, programDir_ / "vorx_demo");
    writePlan("");
}

// Inputs are checked before the tree is removed. A test that changes a remembered input itself
// must do so through writeInput, which takes a new fingerprint. Errors while removing are ignored
// and do not fail the test.
void ProgramTest::TearDown() {
    for (const int fd : streamFiles_) ::close(fd);
    for (const auto& [name, before] : inputs_) {
        EXPECT_TRUE(fingerprintOf(workDir_ / name) == before) << "the run changed its input " << name;
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void ProgramTest::installLibrary(const std::string& variant, LibraryPlace place) {
    const fs::path library = fs::path(VORX_FAKE_ENCODER_DIR) / variant / VORX_ENCODER_FILE_NAME;
    const fs::path& folder = place == LibraryPlace::besideProgram ? programDir_ : fallbackDir_;
    // Overwriting lets a test replace a variant it installed earlier in the same folder.
    fs::copy_file(library, folder / VORX_ENCODER_FILE_NAME, fs::copy_options::overwrite_existing);
}

void ProgramTest::useFullLibrary(const std::string& planLines) {
    installLibrary("full", LibraryPlace::besideProgram);
    writePlan(planLines);
}

void ProgramTest::writePlan(const std::string& lines) {
    // The newline in front of "log=" means the caller's lines need not end in one.
    const std::string text = lines + "\nlog=" + (root_ / "calls.log").string() + "\n";
    writeFile(root_ / "plan", text);
    plan_ = fake_encoder::parsePlan(text);
    // Catches a mistyped plan here, before it can show up as a puzzling run.
    ASSERT_EQ(plan_.error, "");
}

void ProgramTest::writeInput(const std::string& name, const std::string& bytes) {
    writeWorkFile(name, bytes);
    rememberInput(name);
}

void ProgramTest::writeSparseInput(const std::string& name, std::uint64_t size) {
    const fs::path path = workDir_ / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // The size must be at least 44, the length of the header, or this wraps around.
    const std::uint64_t dataBytes = size - 44;
    const std::vector<std::uint8_t> header =
        tone_wav::wavHeader(dataBytes >> 32 != 0 ? 0xFFFFFFFF : static_cast<std::uint32_t>(dataBytes), 2, 44100);
    ASSERT_EQ(::write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    // Extends the file with a hole that reads as zeros, so an input of several GiB takes hardly
    // any disk space.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    rememberInput(name);
}

// Creates and enters one directory at a time, because the whole path may be longer than a single
// system call accepts. For the same reason the input is not remembered: the check in TearDown
// looks it up by its full path. The directories must not exist yet.
void ProgramTest::writeDeepInput(const std::string& relativeName, const std::string& bytes) {
    int directory = ::open(workDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    const fs::path name(relativeName);
    for (const fs::path& part : name.parent_path()) {
        ASSERT_EQ(::mkdirat(directory, part.c_str(), 0755), 0) << part;
        const int inner = ::openat(directory, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(directory);
        ASSERT_GE(inner, 0);
        directory = inner;
    }
    const int file =
        ::openat(directory, name.filename().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(directory);
    ASSERT_GE(file, 0);
    writeAll(file, bytes);
    ::close(file);
}

void ProgramTest::rememberInput(const std::string& name) { inputs_[name] = fingerprintOf(workDir_ / name); }

void ProgramTest::writeWorkFile(const std::string& name, const std::string& bytes) const {
    const fs::path path = workDir_ / name;
    fs::create_directories(path.parent_path());
    writeFile(path, bytes);
}

std::string ProgramTest::readWorkFile(const std::string& name) const {
    return readWholeFile((workDir_ / name).string());
}

bool ProgramTest::workFileExists(const std::string& name) const {
    std::error_code error;
    // Looks at the name itself, so a link counts as existing even if its target does not.
    return fs::exists(fs::symlink_status(workDir_ / name, error));
}

std::vector<std::string> ProgramTest::workTree() const {
    std::vector<std::string> entries;
    const int directory = ::open(workDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) throw std::runtime_error("cannot open the working directory");
    listTree(directory, "", entries);
    // readdir returns entries in no particular order; sorting lets tests compare against a fixed
    // list.
    std::sort(entries.begin(), entries.end());
    return entries;
}

StreamConnection ProgramTest::workFileStream(const std::string& name, int flags) {
    const int fd = ::open((workDir_ / name).c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + name);
    // The descriptor stays open until TearDown closes it, so it outlasts the run and the caller
    // must not close it.
    streamFiles_.push_back(fd);
    StreamConnection connection{StreamConnection::Kind::descriptor};
    connection.descriptor = fd;
    return connection;
}

std::string ProgramTest::makeFifo(const std::string& name) const {
    const fs::path path = workDir_ / name;
    if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("cannot make the FIFO " + name);
    return path.string();
}

ProgramRun ProgramTest::run(const std::vector<std::string>& arguments, const RunOptions& options) {
    Launch launch;
    launch.executable = (programDir_ / "vorx_demo").string();
    // The name the program sees as its own comes from the options and is independent of the path
    // it is started from.
    launch.arguments.push_back(options.programName);
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.workingDirectory = workDir_.string();
    launch.standardInput = options.standardInput;
    launch.standardOutput = options.standardOutput;
    launch.standardError = options.standardError;
    launch.fileSizeLimited = options.fileSizeLimited;
    launch.fileSizeLimit = options.fileSizeLimit;
    // No LD_LIBRARY_PATH: the library is found by the program's run path or
    // by the relative location, nothing else.
    launch.environment = {"PATH=/usr/bin:/bin",
                          std::string(fake_encoder::kPlanVariable) + "=" + (root_ / "plan").string()};
    std::string allocatorLimit;
    if (options.memoryLimited) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer reserves terabytes of address space, so it is told
        // to fail large requests instead, and to keep its warning about
        // them off the program's standard error.
        allocatorLimit = "allocator_may_return_null=1:max_allocation_size_mb=1024:log_path=" +
                         (root_ / "sanitizer.log").string();
#else
        // One GiB, the same bound as the 1024 MB given to the sanitizer's allocator above.
        launch.addressSpaceLimit = std::uint64_t{1} << 30;
#endif
    }
    passOnSanitizerSettings(launch.environment, allocatorLimit);
    return runProgram(launch, root_.string());
}

// Reads the log afresh at each call, so call it after the run. If no library was loaded, there is
// no log and the list is empty.
std::vector<LoggedCall> ProgramTest::loggedCalls() const {
    return readLoggedCalls((root_ / "calls.log").string());
}
