// A thread opens, feeds, flushes and closes streams in a loop while main
// returns after DELAY_MS milliseconds: the process must end with status 0,
// at whatever point of its cycle the thread is.
//
//   exit_while_cycling DELAY_MS

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "library_runs.h"

namespace {

std::atomic<unsigned> cycles{0};

// Two segments and a little: workers start, hand over and stop each cycle.
void cycleStreams(const std::vector<std::int16_t>* samples) {
    for (;;) {
        const library_runs::Encoding run = library_runs::encode(fixedStreamSettings(), *samples);
        if (run.failure != kResultOk || run.initResult != kResultOk) std::_Exit(3);
        ++cycles;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 100;
    // Never destroyed: the thread reads it to the end.
    const auto* samples = new std::vector<std::int16_t>(library_runs::chirp(5.0, 44100, 2, 0.7));
    std::thread(cycleStreams, samples).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[1])));
    return cycles.load() == 0 && std::atoi(argv[1]) > 1000 ? 4 : 0;
}
