// vorx_demo: converts one WAV file to MP3 through vorx_enc.dll, loaded at run
// time. Each stage prints its own message when it fails; the entry only
// decides the exit status.

#include "command_line.h"
#include "encoder_entry_points.h"
#include "encoding_loop.h"
#include "encoding_run.h"
#include "environment.h"
#include "error_dialogs.h"
#include "resampler.h"
#include "standard_streams.h"
#include "stream_setup.h"
#include "version_banner.h"

namespace {
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = -1;
}  // namespace

int main(int argc, char** argv) {
    // Lives until the process ends: failure paths leave their files, buffers
    // and stream to the end of the process.
    static EncodingRun run;

    // Before anything else, so that no file the run opens can become a
    // standard stream and take the console text into it.
    if (!platform::openMissingStandardStreams()) return kExitFailure;
    platform::outliveConsoleReader();
    platform::turnOffErrorDialogs();
    for (const char* setting : kLibsoxrEnvironmentSettings) platform::removeEnvironmentVariable(setting);

    if (!readCommandLine(argc, argv, run)) return kExitFailure;
    if (!bindEncoderLibrary()) return kExitFailure;
    printVersionBanner();
    if (!setUpStream(run)) return kExitFailure;
    if (!encodeAndFinish(run)) return kExitFailure;
    return kExitSuccess;
}
