// A scriptable stand-in for vorx_enc: every call does what the plan says
// and is logged with its arguments. Built once per variant; a variant
// leaves one entry point out by defining VORX_FAKE_WITHOUT_<name>.

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "call_log.h"
#include "encoded_bytes.h"
#include "vorx_enc/vorx_enc.h"
#include "fake_plan.h"
#include "file_kind.h"
#include "process_probe.h"

namespace {

using fake_encoder::activePlan;
using fake_encoder::logCall;

// The helpers are [[maybe_unused]]: a variant may leave out the one entry
// point that uses them.

// One stream at a time is all the program ever opens.
[[maybe_unused]] fake_encoder::EncodedByteStream encodedBytes;
[[maybe_unused]] std::uint32_t encodeCalls = 0;

[[maybe_unused]] std::string hex(const void* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

[[maybe_unused]] std::string format(const char* pattern, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(line, sizeof line, pattern, arguments);
    va_end(arguments);
    return line;
}

// A chunk's bytes are produced even when the plan fails the call: the
// contract promises nothing then, and a program that wrote them anyway
// shows up in the output file.
[[maybe_unused]] void produce(std::uint8_t* output, std::uint32_t planned, std::uint32_t* bytesProduced) {
    const std::uint32_t count = std::min(planned, activePlan().outputBufferSize);
    encodedBytes.produce(output, count);
    *bytesProduced = count;
}

// How the output file looks to a tag writer: still open, and how big.
[[maybe_unused]] std::string fileState(const char* fileName) {
    return format("open=%d size=%lld", fake_encoder::openDescriptorsOn(fileName),
                  fake_encoder::fileSizeOnDisk(fileName));
}

// Like the real library, a FIFO, a device or a directory is left alone:
// opening one to append could wait for a reader that never comes.
[[maybe_unused]] void appendTrailer(const char* fileName, const std::string& trailer) {
    if (platform::isSpecialFile(platform::kindOfName(fileName))) return;
    std::FILE* file = std::fopen(fileName, "ab");
    if (file == nullptr) return;
    std::fwrite(trailer.data(), 1, trailer.size(), file);
    std::fclose(file);
}

// The samples exactly as the program handed them over, so that a test can
// check a conversion before any encoding.
[[maybe_unused]] void recordSamples(const std::int16_t* samples, std::uint32_t count) {
    const std::string& path = activePlan().samplesFile;
    if (path.empty() || count == 0) return;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) return;
    std::fwrite(samples, sizeof *samples, count, file);
    std::fclose(file);
}

// Logged as the library is loaded, before any call: a test sees which
// variant the program loaded, and that it loaded only one.
const bool loadLogged = (logCall("loaded variant=" VORX_FAKE_VARIANT), true);

}  // namespace

#if !defined(VORX_FAKE_WITHOUT_beVersion)
void VORX_ENC_CALL beVersion(LibraryVersionInfo* info) {
    logCall("beVersion");
    const fake_encoder::FakePlan& plan = activePlan();
    if (plan.versionUntouched) return;
    // The bytes after the homepage's NUL are ours; fill them so that a
    // reader going past the NUL prints something visible.
    std::memset(info, '#', sizeof *info);
    info->libraryMajor = plan.libraryMajor;
    info->libraryMinor = plan.libraryMinor;
    info->engineMajor = plan.engineMajor;
    info->engineMinor = plan.engineMinor;
    info->day = plan.day;
    info->month = plan.month;
    info->year = plan.year;
    const std::size_t length = std::min(plan.homepage.size(), sizeof info->homepage - 1);
    std::memcpy(info->homepage, plan.homepage.data(), length);
    info->homepage[length] = '\0';
}
#endif

#if !defined(VORX_FAKE_WITHOUT_beInitStream)
ResultCode VORX_ENC_CALL beInitStream(StreamSettings* settings, std::uint32_t* samplesPerChunk,
                                      std::uint32_t* outputBufferSize, StreamHandle* stream) {
    logCall("beInitStream settings=" + hex(settings, sizeof *settings));
    const fake_encoder::FakePlan& plan = activePlan();
    if (plan.initResult != kResultOk) return plan.initResult;
    *samplesPerChunk = plan.samplesPerChunk;
    *outputBufferSize = plan.outputBufferSize;
    *stream = plan.handle;
    return kResultOk;
}
#endif

#if !defined(VORX_FAKE_WITHOUT_beEncodeChunk)
ResultCode VORX_ENC_CALL beEncodeChunk(StreamHandle stream, std::uint32_t sampleCount,
                                       const std::int16_t* samples, std::uint8_t* output,
                                       std::uint32_t* bytesProduced) {
    const std::uint64_t checksum =
        encodedBytes.absorb(samples, std::size_t{sampleCount} * sizeof *samples);
    logCall(format("beEncodeChunk handle=%" PRIu32 " samples=%" PRIu32 " checksum=%016" PRIx64
                   " stdoutPending=%lld",
                   stream, sampleCount, checksum, fake_encoder::pendingStandardOutput()));
    recordSamples(samples, sampleCount);
    const fake_encoder::FakePlan& plan = activePlan();
    ++encodeCalls;
    if (encodeCalls == plan.cutAtChunk && !plan.cutFile.empty()) {
        std::error_code ignored;
        std::filesystem::resize_file(plan.cutFile, plan.cutTo, ignored);
    }
    produce(output, plan.chunkBytesFor(encodeCalls), bytesProduced);
    return plan.encodeResultFor(encodeCalls);
}
#endif

#if !defined(VORX_FAKE_WITHOUT_beDeinitStream)
ResultCode VORX_ENC_CALL beDeinitStream(StreamHandle stream, std::uint8_t* output,
                                        std::uint32_t* bytesProduced) {
    logCall(format("beDeinitStream handle=%" PRIu32 " stdoutPending=%lld", stream,
                   fake_encoder::pendingStandardOutput()));
    const fake_encoder::FakePlan& plan = activePlan();
    produce(output, plan.flushBytes, bytesProduced);
    return plan.deinitResult;
}
#endif

#if !defined(VORX_FAKE_WITHOUT_beCloseStream)
// stderrBytes tells a test whether an error message came before this call.
ResultCode VORX_ENC_CALL beCloseStream(StreamHandle stream) {
    logCall(format("beCloseStream handle=%" PRIu32 " stderrBytes=%ld", stream, std::ftell(stderr)));
    return kResultOk;
}
#endif

#if !defined(VORX_FAKE_WITHOUT_beWriteVBRHeader)
ResultCode VORX_ENC_CALL beWriteVBRHeader(const char* fileName) {
    logCall("beWriteVBRHeader " + fileState(fileName) + " file=" + fileName);
    appendTrailer(fileName, fake_encoder::vbrHeaderTrailer());
    return kResultOk;
}
#endif

#if !defined(VORX_FAKE_WITHOUT_beWriteInfoTag)
ResultCode VORX_ENC_CALL beWriteInfoTag(StreamHandle stream, const char* fileName) {
    logCall(format("beWriteInfoTag handle=%" PRIu32 " ", stream) + fileState(fileName) +
            " file=" + fileName);
    appendTrailer(fileName, fake_encoder::infoTagTrailer(stream));
    return kResultOk;
}
#endif
