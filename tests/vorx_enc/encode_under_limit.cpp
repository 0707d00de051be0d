// Encodes 20 seconds through the entry points with the address space
// capped at LIMIT_MB megabytes (set once everything is loaded and the
// input made), and writes the bytes handed out to OUTPUT.
//
//   encode_under_limit LIMIT_MB OUTPUT
//
// Status 0: every call answered 0. 14: a call answered kVorxOutOfMemory,
// the rest as they came. 5: the output buffer that the stream asks for did
// not fit (the caller's shortage, as a program's "Out of memory"). 2:
// another code. Anything else, or a signal, is a fault of the library.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "library_runs.h"

namespace {

constexpr ResultCode kOutOfMemory = 14;

// Says on standard error which call answered what, without allocating.
int statusFor(const char* call, ResultCode result) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%s answered %u\n", call, static_cast<unsigned>(result));
    if (length > 0) (void)!::write(2, line, static_cast<std::size_t>(length));
    return result == kOutOfMemory ? 14 : 2;
}

int encode(const std::vector<std::int16_t>& samples, std::vector<std::uint8_t>* bytes) {
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t chunk = 0, bufferSize = 0, produced = 0;
    StreamHandle stream = 0;
    const ResultCode opened = beInitStream(&settings, &chunk, &bufferSize, &stream);
    if (opened != kResultOk) return statusFor("beInitStream", opened);
    // Taken after the stream is open, as a program takes it.
    std::unique_ptr<std::uint8_t[]> output(new (std::nothrow) std::uint8_t[bufferSize]);
    if (!output) {
        beCloseStream(stream);
        return 5;
    }
    ResultCode result = kResultOk;
    const char* call = "beEncodeChunk";
    for (std::size_t at = 0; result == kResultOk && at < samples.size(); at += chunk) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(chunk, samples.size() - at));
        result = beEncodeChunk(stream, count, &samples[at], output.get(), &produced);
        if (result == kResultOk) bytes->insert(bytes->end(), output.get(), output.get() + produced);
    }
    if (result == kResultOk) {
        call = "beDeinitStream";
        result = beDeinitStream(stream, output.get(), &produced);
        if (result == kResultOk) bytes->insert(bytes->end(), output.get(), output.get() + produced);
    }
    if (beCloseStream(stream) != kResultOk) return 4;
    return result == kResultOk ? 0 : statusFor(call, result);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 100;
    const std::vector<std::int16_t> samples = library_runs::signNoise(20.0, 44100, 2);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(8 << 20);
    const rlim_t limit = static_cast<rlim_t>(std::atol(argv[1])) << 20;
    const rlimit capped = {limit, limit};
    if (setrlimit(RLIMIT_AS, &capped) != 0) return 101;
    const int status = encode(samples, &bytes);
    if (status != 0) return status;
    const int file = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) return 102;
    const bool written = ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(file) == 0 && written ? 0 : 102;
}
