// The seven entry points of the encoder contract: argument checks, then the
// stream named by the handle does the work.

#include <cstring>
#include <memory>
#include <new>

#include "encoder_stream.h"
#include "info_tag_writer.h"
#include "read_settings.h"
#include "vorx_enc/vorx_enc.h"
#include "shine_engine.h"
#include "stream_table.h"
#include "worker_count.h"

namespace {

constexpr char kHomepage[] = "vorx_demo/README.md (stand-in encoder on libshine)";
constexpr std::uint8_t kReleaseDay = 22;
constexpr std::uint8_t kReleaseMonth = 12;
constexpr std::uint16_t kReleaseYear = 2026;

}  // namespace

extern "C" {

VORX_ENC_API void VORX_ENC_CALL beVersion(LibraryVersionInfo* info) {
    if (info == nullptr) return;
    info->libraryMajor = VORX_ENC_VERSION_MAJOR;
    info->libraryMinor = VORX_ENC_VERSION_MINOR;
    info->engineMajor = static_cast<std::uint8_t>(vorx::ShineEngine::versionMajor());
    info->engineMinor = static_cast<std::uint8_t>(vorx::ShineEngine::versionMinor());
    info->day = kReleaseDay;
    info->month = kReleaseMonth;
    info->year = kReleaseYear;
    std::memset(info->homepage, 0, sizeof info->homepage);
    std::memcpy(info->homepage, kHomepage, sizeof kHomepage);
}

VORX_ENC_API ResultCode VORX_ENC_CALL beInitStream(StreamSettings* settings, std::uint32_t* samplesPerChunk,
                                                   std::uint32_t* outputBufferSize, StreamHandle* stream) {
    if (settings == nullptr || samplesPerChunk == nullptr || outputBufferSize == nullptr || stream == nullptr) {
        return kVorxNullArgument;
    }
    vorx::StreamFormat format;
    const ResultCode checked = vorx::readSettings(*settings, &format);
    if (checked != kVorxOk) return checked;

    std::shared_ptr<vorx::EncoderStream> opened(new (std::nothrow) vorx::EncoderStream);
    if (!opened) return kVorxOutOfMemory;
    const ResultCode result = opened->open(format, vorx::workerCount());
    if (result != kVorxOk) return result;
    const StreamHandle handle = vorx::streamTable().add(opened);
    if (handle == 0) return kVorxOutOfMemory;
    *samplesPerChunk = opened->samplesPerChunk();
    *outputBufferSize = opened->outputBufferSize();
    *stream = handle;
    return kVorxOk;
}

VORX_ENC_API ResultCode VORX_ENC_CALL beEncodeChunk(StreamHandle stream, std::uint32_t sampleCount,
                                                    const std::int16_t* samples, std::uint8_t* output,
                                                    std::uint32_t* bytesProduced) {
    const std::shared_ptr<vorx::EncoderStream> found = vorx::streamTable().find(stream);
    if (!found) return kVorxUnknownHandle;
    return found->encode(sampleCount, samples, output, bytesProduced);
}

VORX_ENC_API ResultCode VORX_ENC_CALL beDeinitStream(StreamHandle stream, std::uint8_t* output,
                                                     std::uint32_t* bytesProduced) {
    const std::shared_ptr<vorx::EncoderStream> found = vorx::streamTable().find(stream);
    if (!found) return kVorxUnknownHandle;
    return found->flush(output, bytesProduced);
}

// A stream closed before its flush can never get a tag: it goes at once.
VORX_ENC_API ResultCode VORX_ENC_CALL beCloseStream(StreamHandle stream) {
    const std::shared_ptr<vorx::EncoderStream> found = vorx::streamTable().find(stream);
    if (!found) return kVorxUnknownHandle;
    bool keepRecord = false;
    const ResultCode result = found->close(&keepRecord);
    if (result == kVorxOk && !keepRecord) vorx::streamTable().remove(stream);
    return result;
}

VORX_ENC_API ResultCode VORX_ENC_CALL beWriteVBRHeader(const char* fileName) {
    if (fileName == nullptr) return kVorxNullArgument;
    return vorx::completeInfoTag(fileName, nullptr);
}

// The record is released once the tag is written; after a failure it stays,
// so that the call can be made again with the right file.
VORX_ENC_API ResultCode VORX_ENC_CALL beWriteInfoTag(StreamHandle stream, const char* fileName) {
    const std::shared_ptr<vorx::EncoderStream> found = vorx::streamTable().find(stream);
    if (!found) return kVorxUnknownHandle;
    if (fileName == nullptr) return kVorxNullArgument;
    vorx::StreamRecord record;
    if (!found->record(&record)) return kVorxStreamNotFlushed;
    const ResultCode result = vorx::completeInfoTag(fileName, &record);
    if (result == kVorxOk) vorx::streamTable().remove(stream);
    return result;
}

}  // extern "C"
