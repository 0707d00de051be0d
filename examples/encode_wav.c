/*
 * encode_wav: the smallest complete use of vorx_enc, loaded at run time.
 *
 *   encode_wav IN.wav OUT.mp3
 *
 * Loads the library by its bare name (vorx_enc.dll on Windows, vorx_enc.so
 * elsewhere: the program's folder on Windows, the run path and the loader's
 * path elsewhere), opens a stream of 44100 Hz joint stereo at 128 kbit/s,
 * encodes the WAV file's samples chunk by chunk, flushes and closes the
 * stream, closes the output and has the library write the Info tag into it.
 * It takes the one layout that the stream is opened for, and refuses any
 * other WAV file rather than encode its bytes as something they are not.
 *
 * Built with ENCODE_WAV_LINKED defined, it calls the library it is linked
 * with instead of loading one.
 *
 * The source is C99 and compiles as C++ too. Exit status: 0 when the MP3 is
 * complete, 1 on any failure (its message is on standard error).
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if !defined(ENCODE_WAV_LINKED)
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#endif

#include "vorx_enc/vorx_enc.h"

/* The entry points, however they were found. */
struct Encoder {
    BeVersionFunction version;
    BeInitStreamFunction initStream;
    BeEncodeChunkFunction encodeChunk;
    BeDeinitStreamFunction deinitStream;
    BeCloseStreamFunction closeStream;
    BeWriteInfoTagFunction writeInfoTag;
};

#if defined(ENCODE_WAV_LINKED)

static int bindEncoder(struct Encoder* encoder) {
    encoder->version = beVersion;
    encoder->initStream = beInitStream;
    encoder->encodeChunk = beEncodeChunk;
    encoder->deinitStream = beDeinitStream;
    encoder->closeStream = beCloseStream;
    encoder->writeInfoTag = beWriteInfoTag;
    return 1;
}

#else

#if defined(_WIN32)
typedef HMODULE Library;
static Library loadLibrary(void) { return LoadLibraryA("vorx_enc.dll"); }
/* note: the address is copied, not cast, so that neither C nor C++ warns
 * about turning one kind of pointer into another. */
static int lookUp(Library library, const char* name, void* slot) {
    FARPROC address = GetProcAddress(library, name);
    memcpy(slot, &address, sizeof address);
    return address != NULL;
}
#else
typedef void* Library;
static Library loadLibrary(void) { return dlopen("vorx_enc.so", RTLD_NOW | RTLD_LOCAL); }
static int lookUp(Library library, const char* name, void* slot) {
    void* address = dlsym(library, name);
    memcpy(slot, &address, sizeof address);
    return address != NULL;
}
#endif

/* The library stays loaded until the process ends. */
static int bindEncoder(struct Encoder* encoder) {
    Library library = loadLibrary();
    if (library == NULL) {
        fputs("encode_wav: cannot load the vorx_enc library\n", stderr);
        return 0;
    }
    if (!lookUp(library, "beVersion", &encoder->version) ||
        !lookUp(library, "beInitStream", &encoder->initStream) ||
        !lookUp(library, "beEncodeChunk", &encoder->encodeChunk) ||
        !lookUp(library, "beDeinitStream", &encoder->deinitStream) ||
        !lookUp(library, "beCloseStream", &encoder->closeStream) ||
        !lookUp(library, "beWriteInfoTag", &encoder->writeInfoTag)) {
        fputs("encode_wav: the library lacks an entry point\n", stderr);
        return 0;
    }
    return 1;
}

#endif

/* Little-endian values of the header; the bytes are read one by one, so the
 * check holds on any machine. */
static uint32_t read16(const unsigned char* at) { return (uint32_t)at[0] | (uint32_t)at[1] << 8; }
static uint32_t read32(const unsigned char* at) { return read16(at) | read16(at + 2) << 16; }

/* The one layout taken: RIFF/WAVE, a 16-byte "fmt " chunk of PCM with 2
 * channels, 44100 Hz and 16 bits, then at once the "data" chunk, whose size
 * is a whole number of sample frames. On success *dataBytes is that size. */
static int readWavHeader(FILE* input, uint32_t* dataBytes) {
    unsigned char header[44];
    if (fread(header, 1, sizeof header, input) != sizeof header) return 0;
    if (memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVEfmt ", 8) != 0) return 0;
    if (read32(header + 16) != 16 || read16(header + 20) != 1) return 0;     /* PCM */
    if (read16(header + 22) != 2 || read32(header + 24) != 44100) return 0;  /* stereo, 44.1 kHz */
    if (read32(header + 28) != 44100 * 4 || read16(header + 32) != 4) return 0;
    if (read16(header + 34) != 16 || memcmp(header + 36, "data", 4) != 0) return 0;
    *dataBytes = read32(header + 40);
    return *dataBytes % 4 == 0;
}

/* The settings this library reads; every other byte stays zero. */
static void fillSettings(StreamSettings* settings) {
    memset(settings, 0, sizeof *settings);
    settings->recordFormat = 256;
    settings->recordVersion = 1;
    settings->recordSize = sizeof *settings;
    settings->sampleRate = 44100;
    settings->mode = 1; /* joint stereo */
    settings->bitrate = 128;
    settings->mpegVersion = 1;
    settings->original = 1;
}

static int reportFailure(const char* call, ResultCode result) {
    fprintf(stderr, "encode_wav: %s failed with code %lu\n", call, (unsigned long)result);
    return 0;
}

/* Feeds the data chunk to the stream and writes what comes back, then the
 * flush's last bytes. The samples go in as they lie in the file: the
 * library's 16-bit values are little-endian, as the WAV file's are. */
static int encodeSamples(const struct Encoder* encoder, StreamHandle stream, uint32_t samplesPerChunk,
                         uint32_t outputBufferSize, FILE* input, uint32_t dataBytes, FILE* output) {
    int16_t* samples = (int16_t*)malloc((size_t)samplesPerChunk * sizeof *samples);
    uint8_t* encoded = (uint8_t*)malloc(outputBufferSize);
    uint32_t remaining = dataBytes / 2;
    uint32_t produced = 0;
    ResultCode result = kVorxOk;
    int ok = samples != NULL && encoded != NULL;
    if (!ok) fputs("encode_wav: out of memory\n", stderr);
    while (ok && remaining > 0) {
        const uint32_t count = remaining < samplesPerChunk ? remaining : samplesPerChunk;
        if (fread(samples, sizeof *samples, count, input) != count) {
            fputs("encode_wav: the input ends before its data chunk does\n", stderr);
            ok = 0;
        } else if ((result = encoder->encodeChunk(stream, count, samples, encoded, &produced)) != kVorxOk) {
            ok = reportFailure("beEncodeChunk", result);
        } else if (fwrite(encoded, 1, produced, output) != produced) {
            fputs("encode_wav: cannot write the output\n", stderr);
            ok = 0;
        }
        remaining -= count;
    }
    if (ok && (result = encoder->deinitStream(stream, encoded, &produced)) != kVorxOk) {
        ok = reportFailure("beDeinitStream", result);
    }
    if (ok && fwrite(encoded, 1, produced, output) != produced) {
        fputs("encode_wav: cannot write the output\n", stderr);
        ok = 0;
    }
    free(encoded);
    free(samples);
    return ok;
}

/* Opens the stream, encodes into the output and closes both; then the tag,
 * which the library writes into the closed file by its name. */
static int encodeFile(const struct Encoder* encoder, FILE* input, uint32_t dataBytes, const char* outputName) {
    StreamSettings settings;
    uint32_t samplesPerChunk = 0;
    uint32_t outputBufferSize = 0;
    StreamHandle stream = 0;
    FILE* output = NULL;
    ResultCode result;
    int ok;

    fillSettings(&settings);
    result = encoder->initStream(&settings, &samplesPerChunk, &outputBufferSize, &stream);
    if (result != kVorxOk) return reportFailure("beInitStream", result);
    output = fopen(outputName, "wb");
    if (output == NULL) {
        fprintf(stderr, "encode_wav: cannot create %s\n", outputName);
        encoder->closeStream(stream);
        return 0;
    }
    ok = encodeSamples(encoder, stream, samplesPerChunk, outputBufferSize, input, dataBytes, output);
    encoder->closeStream(stream);
    if (fclose(output) != 0 && ok) {
        fprintf(stderr, "encode_wav: cannot write %s\n", outputName);
        ok = 0;
    }
    /* A stream fed no samples hands out no bytes: the file stays empty and
     * the library has released the handle at the close. */
    if (ok && dataBytes > 0 && (result = encoder->writeInfoTag(stream, outputName)) != kVorxOk) {
        ok = reportFailure("beWriteInfoTag", result);
    }
    return ok;
}

int main(int argc, char** argv) {
    struct Encoder encoder;
    LibraryVersionInfo version;
    FILE* input;
    uint32_t dataBytes = 0;
    int ok;

    if (argc != 3) {
        fputs("usage: encode_wav IN.wav OUT.mp3\n", stderr);
        return 1;
    }
    if (!bindEncoder(&encoder)) return 1;
    memset(&version, 0, sizeof version);
    encoder.version(&version);
    printf("vorx_enc %u.%02u, engine %u.%02u\n", version.libraryMajor, version.libraryMinor,
           version.engineMajor, version.engineMinor);

    input = fopen(argv[1], "rb");
    if (input == NULL) {
        fprintf(stderr, "encode_wav: cannot open %s\n", argv[1]);
        return 1;
    }
    if (!readWavHeader(input, &dataBytes)) {
        fprintf(stderr,
                "encode_wav: %s is not a WAV file of the one layout this program takes: "
                "PCM, 2 channels, 44100 Hz, 16 bits, the 44-byte header with nothing between "
                "\"fmt \" and \"data\"\n",
                argv[1]);
        fclose(input);
        return 1;
    }
    ok = encodeFile(&encoder, input, dataBytes, argv[2]);
    fclose(input);
    return ok ? 0 : 1;
}
