#ifndef VORX_ENC_H
#define VORX_ENC_H

/*
 * vorx_enc: an MPEG-1 Layer III encoder library with seven entry points.
 *
 * This header is the whole contract: the handle and result types, the two
 * byte-packed records, the entry points (as declarations for programs that
 * link the library, and as function-pointer types for programs that load it
 * at run time) and the result codes. C99 and C++11 compilers both take it.
 * The reference says how the calls are used: docs/vorx_enc.md beside the
 * README, installed as share/doc/vorx_demo/docs/vorx_enc.md (in the Windows
 * zip as docs/vorx_enc.md).
 *
 * Every multi-byte value is little-endian; all the library's targets (x86,
 * x86-64) are.
 */

#include <stddef.h>
#include <stdint.h>

/*
 * The calling convention of every entry point. It is cdecl; on 32-bit
 * Windows that also keeps the exported names plain (no @N decoration).
 */
#if defined(_WIN32)
#define VORX_ENC_CALL __cdecl
#else
#define VORX_ENC_CALL
#endif

/*
 * How the entry points are declared. The library itself (and any library
 * that stands in for it) defines VORX_ENC_BUILDING so that its definitions
 * are exported; everyone else sees imports. A program that only loads the
 * library at run time never refers to these declarations.
 */
#if defined(_WIN32)
#if defined(VORX_ENC_BUILDING)
#define VORX_ENC_API __declspec(dllexport)
#else
#define VORX_ENC_API __declspec(dllimport)
#endif
#elif defined(VORX_ENC_BUILDING)
#define VORX_ENC_API __attribute__((visibility("default")))
#else
#define VORX_ENC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque name of an open encoding stream; passed back unchanged. */
typedef uint32_t StreamHandle;
/* Result of the stream calls and the tag writers: 0 is success, anything
 * else one of the failure codes below. */
typedef uint32_t ResultCode;

/*
 * The result codes. The values are fixed: programs print them, so a user's
 * report names one of these. Under C they are int constants; under C++ the
 * enumeration has ResultCode's type, so comparing them raises no sign
 * warnings.
 */
#ifdef __cplusplus
enum VorxEncResult : uint32_t {
#else
enum VorxEncResult {
#endif
    /* The call did what it was asked. */
    kVorxOk = 0,
    /* The same, under the name a caller that knows no codes uses. */
    kResultOk = 0,

    /* beInitStream: the record's first field is not 256, so it is not a
     * settings record of the layout that this library reads. */
    kVorxBadRecordFormat = 1,
    /* beInitStream: the record's recordSize is not 331. */
    kVorxBadRecordSize = 2,
    /* beInitStream: the sample rate is not one of MPEG-1's 32000, 44100 or
     * 48000 Hz. */
    kVorxUnsupportedSampleRate = 3,
    /* beInitStream: the mode is not 0 (stereo), 1 (joint stereo), 2 (dual
     * channel) or 3 (mono). */
    kVorxUnsupportedMode = 4,
    /* beInitStream: the bitrate is not one of MPEG-1 Layer III's, 32 to
     * 320 kbit/s. */
    kVorxUnsupportedBitrate = 5,
    /* beInitStream: the MPEG version is not 1. */
    kVorxUnsupportedMpegVersion = 6,
    /* beInitStream: each value is valid on its own, but the engine writes
     * broken frames for this mix of rate, bitrate and mode. */
    kVorxUnsupportedCombination = 7,

    /* A pointer argument that must not be null is null. */
    kVorxNullArgument = 8,
    /* The handle names no stream of this library: never opened, or already
     * released. */
    kVorxUnknownHandle = 9,
    /* beEncodeChunk: the sample count is 0 or above samplesPerChunk. */
    kVorxBadSampleCount = 10,
    /* beEncodeChunk or beDeinitStream on a stream that is already
     * flushed. */
    kVorxStreamFlushed = 11,
    /* beEncodeChunk or beDeinitStream on a closed stream, or beCloseStream
     * a second time. */
    kVorxStreamClosed = 12,
    /* beWriteInfoTag on a stream that was never flushed. */
    kVorxStreamNotFlushed = 13,
    /* The engine or the library could not get the memory it needs. */
    kVorxOutOfMemory = 14,
    /* The engine produced bytes that are not the frames it was asked for.
     * The stream is left unusable; nothing broken was handed out. */
    kVorxEngineFault = 15,

    /* A tag writer could not open or read the named file. */
    kVorxFileUnreadable = 16,
    /* A tag writer found a file that does not begin with a reserved Info
     * frame of this library; the file is left as it was. */
    kVorxNotOurStream = 17,
    /* beWriteInfoTag found another stream in the file than the one the
     * handle encoded; the file is left as it was. */
    kVorxFileMismatch = 18,
    /* A tag writer could not write the completed Info frame back. */
    kVorxFileWriteFailed = 19,
    /* A tag writer was given the name of a FIFO, a device or a directory.
     * It does not open it: that could wait for ever, or act on the
     * device. */
    kVorxNotAFileOnDisk = 20,
    /* The stream was opened before a fork() and belongs to the parent; in
     * the child every call on it returns this code. */
    kVorxStreamForked = 21
};

#pragma pack(push, 1)

/*
 * The settings handed to beInitStream: 331 bytes, no field aligned beyond
 * its offset. A caller zeroes the whole record and writes the named 32-bit
 * fields; the byte runs in between stay zero. The comments give this
 * library's reading of each field; the reference lists the values it
 * takes.
 */
typedef struct StreamSettings {
    uint32_t recordFormat;    /* 0: always 256 */
    uint32_t recordVersion;   /* 4: always 1 */
    uint32_t recordSize;      /* 8: the record's own size in bytes, 331 */
    uint32_t sampleRate;      /* 12: input sample rate in Hz */
    uint32_t field16;         /* 16 */
    uint32_t mode;            /* 20: 0 stereo, 1 joint, 2 dual, 3 mono */
    uint32_t bitrate;         /* 24: kbit/s */
    uint8_t unused28[4];      /* 28..31 */
    uint32_t field32;         /* 32 */
    uint32_t mpegVersion;     /* 36: 1 for MPEG-1 */
    uint32_t field40;         /* 40 */
    uint32_t field44;         /* 44 */
    uint8_t unused48[8];      /* 48..55 */
    uint32_t copyright;       /* 56: copyright flag */
    uint32_t original;        /* 60: original flag */
    uint32_t field64;         /* 64 */
    uint8_t unused68[16];     /* 68..83 */
    uint32_t field84;         /* 84 */
    uint8_t unused88[243];    /* 88..330 */
} StreamSettings;

/*
 * What beVersion fills in: 265 bytes. The homepage text ends in a NUL
 * somewhere within its bytes; what follows the NUL is the library's own.
 */
typedef struct LibraryVersionInfo {
    uint8_t libraryMajor;     /* 0 */
    uint8_t libraryMinor;     /* 1 */
    uint8_t engineMajor;      /* 2 */
    uint8_t engineMinor;      /* 3 */
    uint8_t day;              /* 4 */
    uint8_t month;            /* 5 */
    uint16_t year;            /* 6 */
    char homepage[257];       /* 8..264 */
} LibraryVersionInfo;

#pragma pack(pop)

/*
 * The layout is checked where it is declared, in every language mode the
 * header takes: static assertions under C11 and C++11, and under C99 a
 * typedef of an array whose size turns negative when a check fails.
 */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define VORX_ENC_LAYOUT_CHECK(name, condition) static_assert(condition, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VORX_ENC_LAYOUT_CHECK(name, condition) _Static_assert(condition, #name)
#else
#define VORX_ENC_LAYOUT_CHECK(name, condition) \
    typedef char vorx_enc_layout_check_##name[(condition) ? 1 : -1]
#endif

VORX_ENC_LAYOUT_CHECK(settings_size, sizeof(StreamSettings) == 331);
VORX_ENC_LAYOUT_CHECK(settings_recordFormat, offsetof(StreamSettings, recordFormat) == 0);
VORX_ENC_LAYOUT_CHECK(settings_recordVersion, offsetof(StreamSettings, recordVersion) == 4);
VORX_ENC_LAYOUT_CHECK(settings_recordSize, offsetof(StreamSettings, recordSize) == 8);
VORX_ENC_LAYOUT_CHECK(settings_sampleRate, offsetof(StreamSettings, sampleRate) == 12);
VORX_ENC_LAYOUT_CHECK(settings_field16, offsetof(StreamSettings, field16) == 16);
VORX_ENC_LAYOUT_CHECK(settings_mode, offsetof(StreamSettings, mode) == 20);
VORX_ENC_LAYOUT_CHECK(settings_bitrate, offsetof(StreamSettings, bitrate) == 24);
VORX_ENC_LAYOUT_CHECK(settings_field32, offsetof(StreamSettings, field32) == 32);
VORX_ENC_LAYOUT_CHECK(settings_mpegVersion, offsetof(StreamSettings, mpegVersion) == 36);
VORX_ENC_LAYOUT_CHECK(settings_field40, offsetof(StreamSettings, field40) == 40);
VORX_ENC_LAYOUT_CHECK(settings_field44, offsetof(StreamSettings, field44) == 44);
VORX_ENC_LAYOUT_CHECK(settings_copyright, offsetof(StreamSettings, copyright) == 56);
VORX_ENC_LAYOUT_CHECK(settings_original, offsetof(StreamSettings, original) == 60);
VORX_ENC_LAYOUT_CHECK(settings_field64, offsetof(StreamSettings, field64) == 64);
VORX_ENC_LAYOUT_CHECK(settings_field84, offsetof(StreamSettings, field84) == 84);

VORX_ENC_LAYOUT_CHECK(version_size, sizeof(LibraryVersionInfo) == 265);
VORX_ENC_LAYOUT_CHECK(version_libraryMajor, offsetof(LibraryVersionInfo, libraryMajor) == 0);
VORX_ENC_LAYOUT_CHECK(version_libraryMinor, offsetof(LibraryVersionInfo, libraryMinor) == 1);
VORX_ENC_LAYOUT_CHECK(version_engineMajor, offsetof(LibraryVersionInfo, engineMajor) == 2);
VORX_ENC_LAYOUT_CHECK(version_engineMinor, offsetof(LibraryVersionInfo, engineMinor) == 3);
VORX_ENC_LAYOUT_CHECK(version_day, offsetof(LibraryVersionInfo, day) == 4);
VORX_ENC_LAYOUT_CHECK(version_month, offsetof(LibraryVersionInfo, month) == 5);
VORX_ENC_LAYOUT_CHECK(version_year, offsetof(LibraryVersionInfo, year) == 6);
VORX_ENC_LAYOUT_CHECK(version_homepage, offsetof(LibraryVersionInfo, homepage) == 8);

#undef VORX_ENC_LAYOUT_CHECK

/* Fills the record. */
VORX_ENC_API void VORX_ENC_CALL beVersion(LibraryVersionInfo* info);

/* Opens a stream. On 0 it has set the largest sample count per encode call,
 * the largest byte count any encode or flush call returns, and the
 * handle. */
VORX_ENC_API ResultCode VORX_ENC_CALL beInitStream(StreamSettings* settings,
                                                   uint32_t* samplesPerChunk,
                                                   uint32_t* outputBufferSize,
                                                   StreamHandle* stream);

/* Encodes 1 to samplesPerChunk 16-bit values (all channels together). On 0,
 * *bytesProduced bytes begin the output buffer. */
VORX_ENC_API ResultCode VORX_ENC_CALL beEncodeChunk(StreamHandle stream, uint32_t sampleCount,
                                                    const int16_t* samples, uint8_t* output,
                                                    uint32_t* bytesProduced);

/* Flushes the stream; on 0 its last bytes (maybe none) begin the buffer. */
VORX_ENC_API ResultCode VORX_ENC_CALL beDeinitStream(StreamHandle stream, uint8_t* output,
                                                     uint32_t* bytesProduced);

/* Ends the stream. */
VORX_ENC_API ResultCode VORX_ENC_CALL beCloseStream(StreamHandle stream);

/* Complete the closed output file on disk, by its name. beWriteInfoTag
 * takes the (closed) stream's handle; beWriteVBRHeader works from the file
 * alone. */
VORX_ENC_API ResultCode VORX_ENC_CALL beWriteVBRHeader(const char* fileName);
VORX_ENC_API ResultCode VORX_ENC_CALL beWriteInfoTag(StreamHandle stream, const char* fileName);

/* The same entry points as pointer types, for a program that looks them up
 * in the loaded library by name. */
typedef void(VORX_ENC_CALL* BeVersionFunction)(LibraryVersionInfo* info);
typedef ResultCode(VORX_ENC_CALL* BeInitStreamFunction)(StreamSettings* settings,
                                                       uint32_t* samplesPerChunk,
                                                       uint32_t* outputBufferSize,
                                                       StreamHandle* stream);
typedef ResultCode(VORX_ENC_CALL* BeEncodeChunkFunction)(StreamHandle stream,
                                                        uint32_t sampleCount,
                                                        const int16_t* samples,
                                                        uint8_t* output,
                                                        uint32_t* bytesProduced);
typedef ResultCode(VORX_ENC_CALL* BeDeinitStreamFunction)(StreamHandle stream, uint8_t* output,
                                                         uint32_t* bytesProduced);
typedef ResultCode(VORX_ENC_CALL* BeCloseStreamFunction)(StreamHandle stream);
typedef ResultCode(VORX_ENC_CALL* BeWriteVBRHeaderFunction)(const char* fileName);
typedef ResultCode(VORX_ENC_CALL* BeWriteInfoTagFunction)(StreamHandle stream,
                                                         const char* fileName);

#ifdef __cplusplus
} /* extern "C" */
#endif

/*
 * The entry points in the order a loader looks them up, each with whether a
 * caller can do without it (beWriteInfoTag: beWriteVBRHeader completes the
 * file without it). X(name, required).
 */
#define VORX_ENC_ENTRY_POINTS(X)     \
    X(beInitStream, 1)               \
    X(beEncodeChunk, 1)              \
    X(beDeinitStream, 1)             \
    X(beCloseStream, 1)              \
    X(beVersion, 1)                  \
    X(beWriteVBRHeader, 1)           \
    X(beWriteInfoTag, 0)

#endif
