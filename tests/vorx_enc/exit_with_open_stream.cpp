// Opens a stream, feeds it enough for many segments so that its workers are
// busy, and returns from main with the stream still open, as the program's
// failure paths do: the process must end with the status given here.
//
//   exit_with_open_stream STATUS

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "library_runs.h"

int main(int argc, char** argv) {
    if (argc != 2) return 100;
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t chunk = 0, bufferSize = 0;
    StreamHandle stream = 0;
    if (beInitStream(&settings, &chunk, &bufferSize, &stream) != kResultOk) return 101;
    const std::vector<std::int16_t> samples = library_runs::signNoise(30.0, 44100, 2);
    std::vector<std::uint8_t> output(bufferSize);
    for (std::size_t at = 0; at + chunk <= samples.size(); at += chunk) {
        std::uint32_t produced = 0;
        if (beEncodeChunk(stream, chunk, &samples[at], output.data(), &produced) != kResultOk) return 102;
    }
    return std::atoi(argv[1]);
}
