// The null encoder: every entry point of the contract, none of the work.
// Each chunk yields the same few bytes at once, so what a run costs beyond
// this is the program's own reading, writing and reporting.
//
// When VORX_NULL_ENCODER_TOTAL names a file, closing the stream writes the
// count of samples received there in decimal, so a run over a huge input can
// be checked for having handed every sample over.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vorx_enc/vorx_enc.h"

namespace {

// One MPEG-1 Layer III frame of stereo input, as the real library asks for:
// the program then makes as many calls and progress lines as it would there.
constexpr std::uint32_t kSamplesPerChunk = 2 * 1152;
constexpr std::uint32_t kBytesPerChunk = 16;
constexpr StreamHandle kOnlyStream = 1;

std::uint64_t samplesReceived = 0;

void reportSamplesReceived() {
    const char* path = std::getenv("VORX_NULL_ENCODER_TOTAL");
    if (path == nullptr || *path == '\0') return;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return;
    std::fprintf(file, "%llu\n", static_cast<unsigned long long>(samplesReceived));
    std::fclose(file);
}

}  // namespace

extern "C" {

VORX_ENC_API void VORX_ENC_CALL beVersion(LibraryVersionInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->libraryMajor = 1;
    info->engineMajor = 1;
    info->day = 1;
    info->month = 1;
    info->year = 2000;
    std::strcpy(info->homepage, "null encoder (benchmarks only)");
}

VORX_ENC_API ResultCode VORX_ENC_CALL beInitStream(StreamSettings*, std::uint32_t* samplesPerChunk,
                                                   std::uint32_t* outputBufferSize,
                                                   StreamHandle* stream) {
    samplesReceived = 0;
    *samplesPerChunk = kSamplesPerChunk;
    *outputBufferSize = kBytesPerChunk;
    *stream = kOnlyStream;
    return kResultOk;
}

VORX_ENC_API ResultCode VORX_ENC_CALL beEncodeChunk(StreamHandle, std::uint32_t sampleCount,
                                                    const std::int16_t*, std::uint8_t* output,
                                                    std::uint32_t* bytesProduced) {
    samplesReceived += sampleCount;
    std::memset(output, 0xA5, kBytesPerChunk);
    *bytesProduced = kBytesPerChunk;
    return kResultOk;
}

VORX_ENC_API ResultCode VORX_ENC_CALL beDeinitStream(StreamHandle, std::uint8_t*,
                                                     std::uint32_t* bytesProduced) {
    *bytesProduced = 0;
    return kResultOk;
}

VORX_ENC_API ResultCode VORX_ENC_CALL beCloseStream(StreamHandle) {
    reportSamplesReceived();
    return kResultOk;
}

VORX_ENC_API ResultCode VORX_ENC_CALL beWriteVBRHeader(const char*) { return kResultOk; }

VORX_ENC_API ResultCode VORX_ENC_CALL beWriteInfoTag(StreamHandle, const char*) { return kResultOk; }

}  // extern "C"
