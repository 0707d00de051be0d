// The seven entry points of the encoder contract: argument checks, then the
// stream named by the handle does the work.

#include <cstring>
#include <new>

#include "stream/encoder_stream.h"
#include "tag/info_tag_writer.h"
#include "stream/read_settings.h"
#include "vorx_enc/vorx_enc.h"
#include "engine/shine_engine.h"
#include "stream/stream_table.h"
#include "pipeline/worker_count.h"

namespace {

constexpr char kHomepage[] = "vorx_demo/README.md (stand-in encoder on libshine)";
constexpr std::uint8_t kReleaseDay = 22;
constexpr std::uint8_t kReleaseMonth = 12;
constexpr std::uint16_t kReleaseYear = 2026;

// The one place where a stream's workers are stopped and joined. A flushed
// stream then leaves its record for the tag writer, when one is wanted;
// otherwise the handle goes.
[[nodiscard]] ResultCode closeStream(vorx::StreamTable* table, StreamHandle handle, vorx::EncoderStream* stream,
                       bool recordWanted) {
    // Neither the close nor the table's bookkeeping needs memory, so the
    // two cannot part: a closed stream always leaves the table's open ones.
    bool keepRecord = false;
    const ResultCode result = stream->close(&keepRecord);
    if (result != kVorxOk) return result;
    vorx::StreamRecord record;
    if (recordWanted && keepRecord && stream->record(&record)) {
        table->keepRecord(handle, record);
    } else {
        table->remove(handle);
    }
    return kVorxOk;
}

// After its tag is written, a handle is released. A stream tagged before its
// close (the other way round from the contract's order) is closed here.
void release(vorx::StreamTable* table, StreamHandle handle) {
    vorx::StreamRef open;
    if (table->findStream(handle, &open) == kVorxOk) {
        // It fails only when another call closed the stream meanwhile, and
        // that call saw to the handle.
        (void)closeStream(table, handle, open.get(), false);
    } else {
        table->forgetRecord(handle);
    }
}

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
    if (!vorx::processReady()) return kVorxOutOfMemory;
    vorx::StreamTable& table = vorx::streamTable();
    const vorx::StreamRef opened = vorx::StreamRef::make();
    if (!opened) return kVorxOutOfMemory;
    const ResultCode result = opened->open(format, vorx::workerCount(), vorx::oneThreadSet());
    if (result != kVorxOk) return result;
    const StreamHandle handle = table.add(opened);
    if (handle == 0) {
        bool unused = false;
        (void)opened->close(&unused);  // just opened: it closes
        return kVorxOutOfMemory;
    }
    *samplesPerChunk = opened->samplesPerChunk();
    *outputBufferSize = opened->outputBufferSize();
    *stream = handle;
    return kVorxOk;
}

VORX_ENC_API ResultCode VORX_ENC_CALL beEncodeChunk(StreamHandle stream, std::uint32_t sampleCount,
                                                    const std::int16_t* samples, std::uint8_t* output,
                                                    std::uint32_t* bytesProduced) {
    vorx::StreamRef found;
    const ResultCode known = vorx::streamTable().findStream(stream, &found);
    if (known != kVorxOk) return known;
    return found->encode(sampleCount, samples, output, bytesProduced);
}

VORX_ENC_API ResultCode VORX_ENC_CALL beDeinitStream(StreamHandle stream, std::uint8_t* output,
                                                     std::uint32_t* bytesProduced) {
    vorx::StreamRef found;
    const ResultCode known = vorx::streamTable().findStream(stream, &found);
    if (known != kVorxOk) return known;
    return found->flush(output, bytesProduced);
}

// A stream closed before its flush can never get a tag: it goes at once.
// A flushed one leaves its record for the tag writer.
VORX_ENC_API ResultCode VORX_ENC_CALL beCloseStream(StreamHandle stream) {
    vorx::StreamTable& table = vorx::streamTable();
    vorx::StreamRef found;
    const ResultCode known = table.findStream(stream, &found);
    if (known != kVorxOk) return known;
    return closeStream(&table, stream, found.get(), true);
}

VORX_ENC_API ResultCode VORX_ENC_CALL beWriteVBRHeader(const char* fileName) {
    if (fileName == nullptr) return kVorxNullArgument;
    return vorx::completeInfoTag(fileName, nullptr);
}

// The record is released once the tag is written; after a failure it stays,
// so that the call can be made again with the right file.
VORX_ENC_API ResultCode VORX_ENC_CALL beWriteInfoTag(StreamHandle stream, const char* fileName) {
    vorx::StreamRecord record;
    vorx::StreamTable& table = vorx::streamTable();
    const ResultCode found = table.findRecord(stream, &record);
    if (found != kVorxOk && found != kVorxStreamNotFlushed) return found;
    if (fileName == nullptr) return kVorxNullArgument;
    if (found != kVorxOk) return found;
    const ResultCode result = vorx::completeInfoTag(fileName, &record);
    if (result == kVorxOk) release(&table, stream);
    return result;
}

}  // extern "C"
