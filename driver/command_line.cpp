#include "command_line.h"

#include <cstdio>

namespace {

void printUsage(const char* programName) {
    std::fprintf(stderr, "Usage: %s <filename.wav>\n", programName);
    std::fputs("Descr: Short demo to show how to use the vorx_enc.dll library file\n", stderr);
    std::fputs("Note : WAV file is assumed to to have the following parameters\n", stderr);
    std::fputs("     : 44100 Hz, stereo, 16 Bits per sample\n", stderr);
}

}  // namespace

bool readCommandLine(int argc, char** argv, EncodingRun& run) {
    if (argc != 2) {
        // A process can be started with no argv[0] at all.
        printUsage(argc > 0 && argv[0] != nullptr ? argv[0] : "");
        return false;
    }
    // The input keeps its own extension: take.wav -> take.wav.mp3.
    run.inputName = argv[1];
    run.outputName = run.inputName + ".mp3";
    return true;
}
