// Loads the library by path, as a program that loads it at run time does,
// leaves a stream open with its workers busy, unloads the library and goes
// on: the library must still be mapped (its workers run in it), and the
// process must end with status 0.
//
//   unload_with_stream_open LIBRARY_PATH

#include <dlfcn.h>

#include <chrono>
#include <random>
#include <cstdint>
#include <thread>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "fixed_stream_settings.h"

namespace {

// Through void (*)(), which keeps the compiler's cast warnings quiet.
template <typename Function>
Function entryPoint(void* library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(dlsym(library, name)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 100;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return 101;
    const auto initStream = entryPoint<decltype(&beInitStream)>(library, "beInitStream");
    const auto encodeChunk = entryPoint<decltype(&beEncodeChunk)>(library, "beEncodeChunk");
    if (initStream == nullptr || encodeChunk == nullptr) return 102;

    StreamSettings settings = fixedStreamSettings();
    std::uint32_t chunk = 0, bufferSize = 0;
    StreamHandle stream = 0;
    if (initStream(&settings, &chunk, &bufferSize, &stream) != kResultOk) return 103;
    // Noise, the engine's slowest input: 20 seconds keep the workers busy.
    std::mt19937 random(1);
    std::vector<std::int16_t> samples(20 * 44100 * 2);
    for (std::int16_t& value : samples) value = static_cast<std::int16_t>(random());
    std::vector<std::uint8_t> output(bufferSize);
    for (std::size_t at = 0; at + chunk <= samples.size(); at += chunk) {
        std::uint32_t produced = 0;
        if (encodeChunk(stream, chunk, &samples[at], output.data(), &produced) != kResultOk) return 104;
    }
    dlclose(library);
    // Still mapped: the workers go on in the library's code.
    if (dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) == nullptr) return 105;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}
