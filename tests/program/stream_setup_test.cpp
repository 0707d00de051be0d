// Opening the files and the stream, the fixed settings and the buffers; and
// every way they can fail: the message names the argument, nothing is
// created that was not there, and the library sees nothing it should not.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <unwind.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "encoded_bytes.h"
#include "expected_encoding.h"
#include "fifo_peer.h"
#include "program_fixture.h"
#include "tone_wav.h"

namespace {

// A library that the program loads besides the encoder library: the one
// that unwinds C++ exceptions, which the C++ runtime always brings.
fs::path unwinderLibrary() {
    const auto function = &_Unwind_Resume;
    void* address = nullptr;
    std::memcpy(&address, &function, sizeof address);
    Dl_info info = {};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

// The record as the table gives it: 32-bit little-endian values at their
// offsets, every other byte zero.
std::string expectedSettingsHex() {
    std::uint8_t record[331] = {};
    const std::pair<int, std::uint32_t> fields[] = {{0, 256}, {4, 1},  {8, 331},  {12, 44100},
                                                    {16, 0},  {20, 1}, {24, 128}, {32, 4},
                                                    {36, 1},  {40, 0}, {44, 0},   {60, 1},
                                                    {64, 1},  {84, 1}};
    for (const auto& [offset, value] : fields) {
        for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::string text;
    char digits[3];
    for (std::uint8_t byte : record) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

struct SettingsCase {
    const char* label;
    std::string input;
};

class SettingsTest : public ProgramTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, HandsTheFixedRecordForAnyInput) {
    useFullLibrary();
    writeInput("take.wav", GetParam().input);

    const ProgramRun result = run({"take.wav"});

    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const std::vector<LoggedCall> inits = callsNamed(loggedCalls(), "beInitStream");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0]["settings"], expectedSettingsHex());
}

INSTANTIATE_TEST_SUITE_P(
    SetUp, SettingsTest,
    ::testing::Values(SettingsCase{"StereoAt44100", wavInput(400)},
                      SettingsCase{"HeaderOnly", wavInput(0)},
                      SettingsCase{"ExtensibleWithChunksAround", [] {
                                       tone_wav::HeaderShape shape;
                                       shape.formatTag = 0xFFFE;
                                       shape.formatBytes = 40;
                                       shape.beforeData = {tone_wav::chunkOf("LIST", 31)};
                                       shape.afterData = {tone_wav::chunkOf("id3 ", 64)};
                                       return wavInputOf(shape, 400).bytes;
                                   }()}),
    CaseLabel());

enum class InputObstacle {
    absent,             // nothing of that name
    absentInFolders,    // nothing of that name, but its folders are there
    danglingLink,
    noReadPermission,
    directory,          // a folder of that name, beside an earlier output
};

struct UnopenableCase {
    std::string label;
    std::string argument;
    InputObstacle obstacle;
};

class UnopenableInputTest : public ProgramTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableInputTest, ReportsTheArgumentAndCreatesNothing) {
    const UnopenableCase& param = GetParam();
    useFullLibrary();
    switch (param.obstacle) {
        case InputObstacle::absent:
            break;
        case InputObstacle::absentInFolders:
            fs::create_directories(workDir_ / fs::path(param.argument).parent_path());
            break;
        case InputObstacle::danglingLink:
            fs::create_symlink("nowhere.wav", workDir_ / param.argument);
            break;
        case InputObstacle::noReadPermission:
            if (::geteuid() == 0) {
                GTEST_SKIP() << "running as root, which reads a file whatever its permissions";
            }
            writeInput(param.argument, inputOfSize(100));
            fs::permissions(workDir_ / param.argument, fs::perms::owner_write);
            rememberInput(param.argument);
            break;
        case InputObstacle::directory:
            // Opening it for reading works on POSIX; only reading it fails.
            fs::create_directory(workDir_ / param.argument);
            rememberInput(param.argument);
            writeInput(param.argument + ".mp3", "an earlier run's output");
            break;
    }
    const std::vector<std::string> before = workTree();

    const ProgramRun result = run({param.argument});

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error opening " + param.argument);
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
    EXPECT_EQ(workTree(), before);
}

std::vector<UnopenableCase> unopenableCases() {
    std::vector<UnopenableCase> cases = {
        {"Missing", "missing.wav", InputObstacle::absent},
        {"InAMissingDirectory", "nowhere/take.wav", InputObstacle::absent},
        // Its output would be ".mp3", a hidden file: it must not appear.
        {"EmptyName", "", InputObstacle::absent},
        {"Of600CharactersInFolders", nestedPathOfLength(600), InputObstacle::absentInFolders},
        {"DanglingLink", "take.wav", InputObstacle::danglingLink},
        {"NoReadPermission", "take.wav", InputObstacle::noReadPermission},
        {"Directory", "music", InputObstacle::directory}};
    for (const TypedName& typed : typedNames()) {
        cases.push_back({std::string("Missing") + typed.label, typed.name, InputObstacle::absent});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SetUpFaults, UnopenableInputTest, ::testing::ValuesIn(unopenableCases()),
                         CaseLabel());

enum class OutputObstacle {
    directoryInTheWay,
    linkIntoMissingDirectory,  // the name is a link to missing/take.wav.mp3
    linkToTheInput,            // emptying it would empty the input
    linkToTheLibrary,          // emptying it would pull the code from under the program
    linkToAnotherLoadedLibrary,  // a private copy of one the program loads, beside it
    hardLinkToTheInput,
    nameTooLongForTheFileSystem,
    pathTooLongForTheSystem,
};

struct UncreatableCase {
    std::string label;
    std::string argument;
    OutputObstacle obstacle;
};

class UncreatableOutputTest : public ProgramTest, public ::testing::WithParamInterface<UncreatableCase> {};

// The output is opened after the input, so the input is open when this
// fails; nothing is handed to the library and nothing appears on disk.
TEST_P(UncreatableOutputTest, ReportsTheOutputNameAndCreatesNothing) {
    const UncreatableCase& param = GetParam();
    useFullLibrary();
    const std::string input = wavInput(2 * 100);
    if (param.obstacle == OutputObstacle::pathTooLongForTheSystem) {
        writeDeepInput(param.argument, input);
    } else {
        writeInput(param.argument, input);
    }
    const fs::path outputPath = workDir_ / (param.argument + ".mp3");
    switch (param.obstacle) {
        case OutputObstacle::directoryInTheWay:
            fs::create_directory(outputPath);
            break;
        case OutputObstacle::linkIntoMissingDirectory:
            fs::create_symlink("missing/take.wav.mp3", outputPath);
            break;
        case OutputObstacle::linkToTheInput:
            fs::create_symlink(param.argument, outputPath);
            break;
        case OutputObstacle::linkToTheLibrary:
            fs::create_symlink(std::string("../../bin/") + VORX_ENCODER_FILE_NAME, outputPath);
            break;
        case OutputObstacle::linkToAnotherLoadedLibrary:
            // The program's run path is its own folder, so it loads this
            // copy rather than the system's.
            ASSERT_EQ(unwinderLibrary().filename().string().rfind("libgcc_s.so", 0), 0U) << unwinderLibrary();
            fs::copy_file(unwinderLibrary(), programDir_ / unwinderLibrary().filename());
            fs::create_symlink("../../bin/" + unwinderLibrary().filename().string(), outputPath);
            break;
        case OutputObstacle::hardLinkToTheInput:
            fs::create_hard_link(workDir_ / param.argument, outputPath);
            rememberInput(param.argument);
            break;
        case OutputObstacle::nameTooLongForTheFileSystem:
        case OutputObstacle::pathTooLongForTheSystem:
            break;
    }
    const std::vector<std::string> before = workTree();
    const fs::path library = programDir_ / VORX_ENCODER_FILE_NAME;
    const std::uintmax_t librarySize = fs::file_size(library);
    const fs::path copied = programDir_ / unwinderLibrary().filename();
    const std::uintmax_t copiedSize = fs::exists(copied) ? fs::file_size(copied) : 0;

    const ProgramRun result = run({param.argument});

    ASSERT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(fs::file_size(library), librarySize) << "the run wrote into its library";
    if (copiedSize > 0) {
        EXPECT_EQ(fs::file_size(copied), copiedSize) << "the run wrote into a library it loaded";
    }
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, "Error creating file " + param.argument + ".mp3");
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
    EXPECT_EQ(workTree(), before);
}

// A path component holds at most 255 bytes and a whole path 4095 on
// Linux: this input fits, its output does not.
std::string deepName() {
    std::string name;
    while (name.size() + 201 < 4092 - 8) name += std::string(200, 'd') + "/";
    return name + std::string(4092 - name.size(), 'n');
}

std::vector<UncreatableCase> uncreatableCases() {
    std::vector<UncreatableCase> cases = {
        {"DirectoryInTheWay", "take.wav", OutputObstacle::directoryInTheWay},
        {"OutputInAMissingDirectory", "take.wav", OutputObstacle::linkIntoMissingDirectory},
        {"OutputLinksToTheInput", "take.wav", OutputObstacle::linkToTheInput},
        {"OutputIsAHardLinkOfTheInput", "take.wav", OutputObstacle::hardLinkToTheInput},
        {"OutputLinksToTheLoadedLibrary", "take.wav", OutputObstacle::linkToTheLibrary},
        {"OutputLinksToAnotherLoadedLibrary", "take.wav", OutputObstacle::linkToAnotherLoadedLibrary},
        {"NameTooLongForTheFileSystem", nameOfLength(252), OutputObstacle::nameTooLongForTheFileSystem},
        {"PathTooLongForTheSystem", deepName(), OutputObstacle::pathTooLongForTheSystem}};
    for (const TypedName& typed : typedNames()) {
        cases.push_back({std::string("DirectoryInTheWayOf") + typed.label, typed.name,
                         OutputObstacle::directoryInTheWay});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SetUpFaults, UncreatableOutputTest, ::testing::ValuesIn(uncreatableCases()),
                         CaseLabel());

enum class InputSource {
    fifo,                 // a FIFO of that name, written by the test
    pipeOnStandardInput,  // a link to /dev/stdin, which is a pipe
};

struct UnseekableCase {
    const char* label;
    InputSource source;
    std::size_t size;  // of the FIFO's or the pipe's bytes
};

class UnseekableInputTest : public ProgramTest, public ::testing::WithParamInterface<UnseekableCase> {};

// An input that cannot seek has its header read and dropped, and one of no
// known length gets no progress line rather than a wrong one. Every sample
// behind the header reaches the library, in order. (Its other header
// shapes, and its refusals, are in the WAV input's tables.)
TEST_P(UnseekableInputTest, SkipsTheHeaderByReadingAndShowsNoProgress) {
    const UnseekableCase& param = GetParam();
    useFullLibrary("samplesPerChunk=10\nchunkBytes=4\nflushBytes=3");
    RunOptions options;
    const std::string input = wavInput(param.size - 44);
    std::string link;
    int pipeEnd = -1;
    std::unique_ptr<FifoPeer> writer;
    switch (param.source) {
        case InputSource::fifo:
            writer = FifoPeer::writer(makeFifo("take.wav"), input);
            break;
        case InputSource::pipeOnStandardInput: {
            link = "/dev/stdin";
            int ends[2];
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            ASSERT_EQ(::write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
            ::close(ends[1]);
            pipeEnd = ends[0];
            options.standardInput = StreamConnection{StreamConnection::Kind::descriptor, pipeEnd};
            break;
        }
    }
    if (!link.empty()) fs::create_symlink(link, workDir_ / "take.wav");

    const ProgramRun result = run({"take.wav"}, options);
    if (writer) writer->finish();
    if (pipeEnd >= 0) ::close(pipeEnd);
    const ExpectedEncoding expected = expectEncoding(input, plan());
    const std::vector<LoggedCall> calls = loggedCalls();

    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, kDefaultBanner);
    const std::vector<LoggedCall> encodes = callsNamed(calls, "beEncodeChunk");
    ASSERT_EQ(encodes.size(), expected.chunkSamples.size());
    for (std::size_t i = 0; i < encodes.size(); ++i) {
        EXPECT_EQ(encodes[i]["samples"], std::to_string(expected.chunkSamples[i])) << "chunk " << i + 1;
        EXPECT_EQ(encodes[i]["checksum"], expected.chunkChecksums[i]) << "chunk " << i + 1;
    }
    EXPECT_EQ(readWorkFile("take.wav.mp3"), expected.encodedBytes + fake_encoder::infoTagTrailer(plan().handle));
    EXPECT_EQ(workTree(), (std::vector<std::string>{link.empty() ? "take.wav" : "take.wav -> " + link,
                                                    "take.wav.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(
    SetUp, UnseekableInputTest,
    ::testing::Values(UnseekableCase{"Fifo", InputSource::fifo, 44 + 2 * 45 + 1},
                      UnseekableCase{"FifoOfAHeaderOnly", InputSource::fifo, 44},
                      UnseekableCase{"PipeOnStandardInput", InputSource::pipeOnStandardInput, 44 + 2 * 45}),
    CaseLabel());

enum class ConsoleStream { output, error };

struct ConsoleFileCase {
    const char* label;
    ConsoleStream stream;
    std::string file;  // the run's input or output
    int flags;         // O_APPEND as ">>" opens it, O_TRUNC as ">"
    std::string standardError;
};

class ConsoleFileTest : public ProgramTest, public ::testing::WithParamInterface<ConsoleFileCase> {};

// Standard output or error on the run's own input or output file: the
// console text would be read as samples or mixed into the encoded bytes.
// Refused before anything is opened for writing; the file holds only what
// was there and the console text that the user sent to it.
TEST_P(ConsoleFileTest, IsRefusedBeforeAnythingIsWritten) {
    const ConsoleFileCase& param = GetParam();
    useFullLibrary();
    const std::string input = wavInput(2 * 100);
    const bool onInput = param.file == "take.wav";
    if (onInput) {
        writeWorkFile("take.wav", input);
    } else {
        writeInput("take.wav", input);
        writeWorkFile("take.wav.mp3", "an earlier run's output");
    }
    const std::string before = readWorkFile(param.file);
    RunOptions options;
    const bool onOutput = param.stream == ConsoleStream::output;
    (onOutput ? options.standardOutput : options.standardError) =
        workFileStream(param.file, O_WRONLY | param.flags);

    const ProgramRun result = run({"take.wav"}, options);

    EXPECT_EQ(result.exitStatus, 255);
    if (onOutput) {
        EXPECT_EQ(result.standardError, param.standardError);
    } else {
        EXPECT_EQ(result.standardOutput, kDefaultBanner);
    }
    const std::string consoleText = onOutput ? kDefaultBanner : param.standardError;
    EXPECT_EQ(readWorkFile(param.file), (param.flags == O_TRUNC ? "" : before) + consoleText);
    EXPECT_EQ(callNames(loggedCalls()), (std::vector<std::string>{"loaded", "beVersion"}));
    const std::vector<std::string> tree = {"take.wav", "take.wav.mp3"};
    EXPECT_EQ(workTree(), std::vector<std::string>(tree.begin(), tree.begin() + (onInput ? 1 : 2)));
}

INSTANTIATE_TEST_SUITE_P(
    SetUpFaults, ConsoleFileTest,
    ::testing::Values(
        ConsoleFileCase{"OutputIsStandardOutput", ConsoleStream::output, "take.wav.mp3", O_TRUNC,
                        "Error creating file take.wav.mp3"},
        ConsoleFileCase{"OutputIsAppendedStandardOutput", ConsoleStream::output, "take.wav.mp3", O_APPEND,
                        "Error creating file take.wav.mp3"},
        ConsoleFileCase{"OutputIsAppendedStandardError", ConsoleStream::error, "take.wav.mp3", O_APPEND,
                        "Error creating file take.wav.mp3"},
        ConsoleFileCase{"InputIsAppendedStandardOutput", ConsoleStream::output, "take.wav", O_APPEND,
                        "Error opening take.wav"},
        ConsoleFileCase{"InputIsAppendedStandardError", ConsoleStream::error, "take.wav", O_APPEND,
                        "Error opening take.wav"}),
    CaseLabel());

struct SetUpFailureCase {
    const char* label;
    std::string plan;
    std::string standardOutputAfterBanner;
    std::string standardError;
};

class SetUpFailureTest : public ProgramTest, public ::testing::WithParamInterface<SetUpFailureCase> {};

// Each failure after the output was opened, under an address-space limit of
// 1 GiB: the earlier output is emptied and stays, the stream is never
// closed, and nothing is encoded. A buffer that cannot be had is reported
// on standard output after the banner.
TEST_P(SetUpFailureTest, EmptiesTheOutputAndStops) {
    const SetUpFailureCase& param = GetParam();
    useFullLibrary(param.plan);
    writeInput("take.wav", wavInput(1000));
    writeWorkFile("take.wav.mp3", "an earlier run's output");

    RunOptions options;
    options.memoryLimited = true;
    const ProgramRun result = run({"take.wav"}, options);

    ASSERT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardOutput, kDefaultBanner + param.standardOutputAfterBanner);
    EXPECT_EQ(result.standardError, param.standardError);
    EXPECT_EQ(readWorkFile("take.wav.mp3"), "");
    EXPECT_EQ(callNames(loggedCalls()), initThen());
    EXPECT_EQ(workTree(), (std::vector<std::string>{"take.wav", "take.wav.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(
    SetUpFaults, SetUpFailureTest,
    ::testing::Values(
        SetUpFailureCase{"InitFailsWithCode1", "initResult=1", "", "Error opening encoding stream (1)"},
        SetUpFailureCase{"InitFailsWithCode2", "initResult=2", "", "Error opening encoding stream (2)"},
        SetUpFailureCase{"InitFailsWithCode256", "initResult=256", "",
                         "Error opening encoding stream (256)"},
        SetUpFailureCase{"InitFailsWithCode2147483648", "initResult=2147483648", "",
                         "Error opening encoding stream (2147483648)"},
        SetUpFailureCase{"InitFailsWithLargestCode", "initResult=4294967295", "",
                         "Error opening encoding stream (4294967295)"},
        SetUpFailureCase{"OutputBufferOf4GiB", "outputBufferSize=4294967295", "Out of memory", ""},
        SetUpFailureCase{"OutputBufferJustPastTheLimit", "outputBufferSize=1073741825", "Out of memory", ""},
        // Twice 2^31 samples: a 32-bit byte count would wrap to 0.
        SetUpFailureCase{"SampleBufferOf4GiB", "samplesPerChunk=2147483648", "Out of memory", ""},
        SetUpFailureCase{"SampleBufferOf8GiB", "samplesPerChunk=4294967295\noutputBufferSize=16",
                         "Out of memory", ""},
        SetUpFailureCase{"SampleBufferJustPastTheLimit", "samplesPerChunk=536870913", "Out of memory", ""},
        SetUpFailureCase{"BothTooLarge", "outputBufferSize=4294967295\nsamplesPerChunk=4294967295",
                         "Out of memory", ""}),
    CaseLabel());

}  // namespace
