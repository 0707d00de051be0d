/*
 * Gives each end-to-end test a private directory tree, runs a copy of the demo program in it and
 * hands back what the program printed, wrote and called. Set-up builds the tree and an initial
 * plan; a test then installs a library, may replace the plan, writes its input and calls run().
 * The plan is kept twice, as a file the fake library reads in the child process and as a parsed
 * copy from which tests compute their expectations, so writePlan() has to come before run(). The
 * fake's calls come back through a log file under the same root.
 */
#include "end_to_end_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

// Tests compare this byte for byte with the start of standard output; the empty line at its end
// separates it from the progress lines.
const char* const kDefaultBanner =
    "vorx_enc.dll version 1.02 (5/6/2007)\n"
    "vorx_enc Engine 3.04\n"
    "vorx_enc homepage at fake.invalid\n\n";

namespace {

fs::path freshDirectory() {
    std::string pattern = (fs::temp_directory_path() / "vorx_e2e_XXXXXX").string();
    // mkdtemp() replaces the six X characters in place, so it needs the string's own writable
    // buffer, and the string then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Sanitizer settings must reach the program; nothing else of ours may.
void passOn(std::vector<std::string>& environment, const char* name, std::string extra = "") {
    const char* value = std::getenv(name);
    std::string text = value == nullptr ? "" : value;
    // Options are joined with a colon: "a=1" in our environment and an extra "b=2" give "a=1:b=2".
    // If both are empty the variable is not set at all.
    if (!extra.empty()) text += (text.empty() ? "" : ":") + extra;
    if (!text.empty()) environment.push_back(std::string(name) + "=" + text);
}

}  // namespace

std::string inputOfSize(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Each byte is the low eight bits of one draw. The generator's sequence is fixed by the C++
    // standard, so a seed gives the same bytes on every platform.
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
    return bytes;
}

void EndToEndTest::SetUp() {
    root_ = freshDirectory();
    programDir_ = root_ / "bin";
    // Two levels deep, so that ../../bin and ../../output lead back to the folders under the root.
    workDir_ = root_ / "run" / "here";
    fallbackDir_ = root_ / "output";
    fs::create_directories(programDir_);
    fs::create_directories(workDir_);
    fs::create_directories(fallbackDir_);
    fs::copy_file(VORX_DEMO_PROGRAM, programDir_ / "vorx_demo");
    // Tests that only install a library never write a plan, yet the fake must find one.
    writePlan("");
}

void EndToEndTest::TearDown() {
    std::error_code ignored;
    // The error code overload keeps a failed clean-up from throwing and failing a test that has
    // passed.
    fs::remove_all(root_, ignored);
}

void EndToEndTest::installLibrary(const std::string& variant, LibraryPlace place) {
    const fs::path library = fs::path(VORX_FAKE_ENCODER_DIR) / variant / VORX_ENCODER_FILE_NAME;
    const fs::path& folder = place == LibraryPlace::besideProgram ? programDir_ : fallbackDir_;
    // Without overwriting, a second install into the same folder would throw instead of replacing
    // the first library.
    fs::copy_file(library, folder / VORX_ENCODER_FILE_NAME, fs::copy_options::overwrite_existing);
}

void EndToEndTest::useFullLibrary(const std::string& planLines) {
    installLibrary("full", LibraryPlace::besideProgram);
    writePlan(planLines);
}

void EndToEndTest::writePlan(const std::string& lines) {
    // The newline in front ends the caller's last line, so callers need not end theirs with one.
    const std::string text = lines + "\nlog=" + (root_ / "calls.log").string() + "\n";
    writeFile(root_ / "plan", text);
    plan_ = fake_encoder::parsePlan(text);
    ASSERT_EQ(plan_.error, "");
}

void EndToEndTest::writeWorkFile(const std::string& name, const std::string& bytes) const {
    const fs::path path = workDir_ / name;
    fs::create_directories(path.parent_path());
    writeFile(path, bytes);
}

std::string EndToEndTest::readWorkFile(const std::string& name) const {
    std::ifstream file(workDir_ / name, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened reads as an empty string; use workFileExists() to tell the two
    // apart.
    text << file.rdbuf();
    return text.str();
}

bool EndToEndTest::workFileExists(const std::string& name) const {
    std::error_code error;
    // Looks at the name itself without following a link, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(workDir_ / name, error));
}

std::vector<std::string> EndToEndTest::workFiles() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(workDir_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order. Subfolders are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

ProgramRun EndToEndTest::run(const std::vector<std::string>& arguments, const RunOptions& options) {
    Launch launch;
    launch.executable = (programDir_ / "vorx_demo").string();
    launch.arguments.push_back(options.programName);
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.workingDirectory = workDir_.string();
    launch.outputToTerminal = options.outputToTerminal;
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
        // 1 GiB of address space for the whole process.
        launch.addressSpaceLimit = std::uint64_t{1} << 30;
#endif
    }
    passOn(launch.environment, "ASAN_OPTIONS", allocatorLimit);
    passOn(launch.environment, "UBSAN_OPTIONS");
    // The captured output lands in the root, outside the working directory, and so never shows up
    // in workFiles().
    return runProgram(launch, root_.string());
}

std::vector<LoggedCall> EndToEndTest::loggedCalls() const {
    return readLoggedCalls((root_ / "calls.log").string());
}
