#ifndef VORX_ENCODER_CONTRACT_H
#define VORX_ENCODER_CONTRACT_H

// What passes between the program and vorx_enc: the handle and result types,
// the two byte-packed records and the seven entry points. The program, the
// stand-in library and the test double all include this one header, so the
// three cannot drift apart.
//
// Every multi-byte value is little-endian; all our targets (x86, x86-64) are.

#include <cstddef>
#include <cstdint>

#include "export.h"

// Opaque name of an open encoding stream; passed back unchanged.
typedef std::uint32_t StreamHandle;
// Result of the stream calls; 0 is success, anything else a failure code.
typedef std::uint32_t ResultCode;

constexpr ResultCode kResultOk = 0;

#pragma pack(push, 1)

// The settings handed to beInitStream. The program writes only the named
// 32-bit fields; the byte runs in between stay zero. Meanings beyond
// recordSize and sampleRate are the library's matter: the names below are the
// stand-in library's reading of them.
struct StreamSettings {
    std::uint32_t recordFormat;    // 0: always 256
    std::uint32_t recordVersion;   // 4: always 1
    std::uint32_t recordSize;      // 8: the record's own size in bytes
    std::uint32_t sampleRate;      // 12: input sample rate in Hz
    std::uint32_t field16;         // 16
    std::uint32_t mode;            // 20: 0 stereo, 1 joint, 2 dual, 3 mono
    std::uint32_t bitrate;         // 24: kbit/s
    std::uint8_t unused28[4];      // 28..31
    std::uint32_t field32;         // 32
    std::uint32_t mpegVersion;     // 36: 1 for MPEG-1
    std::uint32_t field40;         // 40
    std::uint32_t field44;         // 44
    std::uint8_t unused48[8];      // 48..55
    std::uint32_t copyright;       // 56: copyright flag
    std::uint32_t original;        // 60: original flag
    std::uint32_t field64;         // 64
    std::uint8_t unused68[16];     // 68..83
    std::uint32_t field84;         // 84
    std::uint8_t unused88[243];    // 88..330
};

// What beVersion fills in. The homepage text ends in a NUL somewhere within
// its bytes; what follows the NUL is the library's own.
struct LibraryVersionInfo {
    std::uint8_t libraryMajor;     // 0
    std::uint8_t libraryMinor;     // 1
    std::uint8_t engineMajor;      // 2
    std::uint8_t engineMinor;      // 3
    std::uint8_t day;              // 4
    std::uint8_t month;            // 5
    std::uint16_t year;            // 6
    char homepage[257];            // 8..264
};

#pragma pack(pop)

static_assert(sizeof(StreamSettings) == 331, "StreamSettings is 331 bytes");
static_assert(offsetof(StreamSettings, recordFormat) == 0, "");
static_assert(offsetof(StreamSettings, recordVersion) == 4, "");
static_assert(offsetof(StreamSettings, recordSize) == 8, "");
static_assert(offsetof(StreamSettings, sampleRate) == 12, "");
static_assert(offsetof(StreamSettings, field16) == 16, "");
static_assert(offsetof(StreamSettings, mode) == 20, "");
static_assert(offsetof(StreamSettings, bitrate) == 24, "");
static_assert(offsetof(StreamSettings, field32) == 32, "");
static_assert(offsetof(StreamSettings, mpegVersion) == 36, "");
static_assert(offsetof(StreamSettings, field40) == 40, "");
static_assert(offsetof(StreamSettings, field44) == 44, "");
static_assert(offsetof(StreamSettings, copyright) == 56, "");
static_assert(offsetof(StreamSettings, original) == 60, "");
static_assert(offsetof(StreamSettings, field64) == 64, "");
static_assert(offsetof(StreamSettings, field84) == 84, "");

static_assert(sizeof(LibraryVersionInfo) == 265, "LibraryVersionInfo is 265 bytes");
static_assert(offsetof(LibraryVersionInfo, libraryMajor) == 0, "");
static_assert(offsetof(LibraryVersionInfo, libraryMinor) == 1, "");
static_assert(offsetof(LibraryVersionInfo, engineMajor) == 2, "");
static_assert(offsetof(LibraryVersionInfo, engineMinor) == 3, "");
static_assert(offsetof(LibraryVersionInfo, day) == 4, "");
static_assert(offsetof(LibraryVersionInfo, month) == 5, "");
static_assert(offsetof(LibraryVersionInfo, year) == 6, "");
static_assert(offsetof(LibraryVersionInfo, homepage) == 8, "");

// A library built from this header defines VORX_ENC_BUILDING so that its
// definitions are exported; everyone else only sees declarations.
#if defined(VORX_ENC_BUILDING)
#define VORX_ENC_API VORX_EXPORT
#else
#define VORX_ENC_API
#endif

extern "C" {

// Fills the record; the result is not looked at.
VORX_ENC_API void VORX_CALL beVersion(LibraryVersionInfo* info);

// Opens a stream. On 0 it has set the largest sample count per encode call,
// the largest byte count any encode or flush call returns, and the handle.
VORX_ENC_API ResultCode VORX_CALL beInitStream(StreamSettings* settings,
                                               std::uint32_t* samplesPerChunk,
                                               std::uint32_t* outputBufferSize,
                                               StreamHandle* stream);

// Encodes 1 to samplesPerChunk 16-bit values (all channels together). On 0,
// *bytesProduced bytes begin the output buffer.
VORX_ENC_API ResultCode VORX_CALL beEncodeChunk(StreamHandle stream, std::uint32_t sampleCount,
                                                const std::int16_t* samples,
                                                std::uint8_t* output,
                                                std::uint32_t* bytesProduced);

// Flushes the stream; on 0 its last bytes (maybe none) begin the buffer.
VORX_ENC_API ResultCode VORX_CALL beDeinitStream(StreamHandle stream, std::uint8_t* output,
                                                 std::uint32_t* bytesProduced);

// Ends the stream.
VORX_ENC_API ResultCode VORX_CALL beCloseStream(StreamHandle stream);

// Completes the closed output file on disk, by its name. beWriteInfoTag is
// optional and takes the (closed) stream's handle; beWriteVBRHeader works
// from the file alone.
VORX_ENC_API ResultCode VORX_CALL beWriteVBRHeader(const char* fileName);
VORX_ENC_API ResultCode VORX_CALL beWriteInfoTag(StreamHandle stream, const char* fileName);

}  // extern "C"

// The entry points in the order the loader looks them up, each with whether
// the program can do without it. X(name, required).
#define VORX_ENCODER_ENTRY_POINTS(X) \
    X(beInitStream, true)            \
    X(beEncodeChunk, true)           \
    X(beDeinitStream, true)          \
    X(beCloseStream, true)           \
    X(beVersion, true)               \
    X(beWriteVBRHeader, true)        \
    X(beWriteInfoTag, false)

#endif
