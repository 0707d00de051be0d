#include "command_line.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console_text.h"
#include "program_arguments.h"

namespace {

void printUsage(const char* programName) {
    platform::printText(stderr, "Usage: %s <filename.wav>\n", programName);
    std::fputs("Descr: Short demo to show how to use the vorx_enc.dll library file\n", stderr);
    std::fputs("Note : WAV file is assumed to to have the following parameters\n", stderr);
    std::fputs("     : 44100 Hz, stereo, 16 Bits per sample\n", stderr);
}

}  // namespace

bool readCommandLine(int argc, char** argv, EncodingRun& run) {
    const std::vector<std::string> arguments = platform::programArguments(argc, argv);
    if (arguments.size() != 2) {
        // A process can be started with no argv[0] at all.
        printUsage(arguments.empty() ? "" : arguments[0].c_str());
        return false;
    }
    // The input keeps its own extension: take.wav -> take.wav.mp3.
    run.inputName = arguments[1];
    run.outputName = run.inputName + ".mp3";
    return true;
}
