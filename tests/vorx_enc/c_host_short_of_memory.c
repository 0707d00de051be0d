/*
 * A C host, as a C program sees the library: it loads vorx_enc.so with
 * dlopen (so the C++ runtime arrives with the library), then opens a stream
 * with the library's default threads, encodes SECONDS of a chirp, flushes,
 * closes and tags OUT.mp3. Its own malloc stands in for the C library's,
 * for every caller in the process, the dynamic loader's per-thread data
 * included:
 *
 *   c_host_short_of_memory LIBRARY OUT.mp3 SECONDS REPORT [THREAD FROM]
 *
 * With THREAD and FROM, the FROMth allocation on thread THREAD (0: the
 * host's own thread; 1, 2, ...: the threads started, in the order they
 * start) and every later one there fail, as when memory has run out.
 * libshine's own allocations are never failed: it does not check them, and
 * the library guards them otherwise. It writes each call's result, and the
 * allocations counted on each thread, to REPORT, and exits with 0 when every call
 * answered 0 or kVorxOutOfMemory, 2 when one answered anything else. A
 * process killed for want of thread-local data ends with 127 instead.
 */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <math.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "c_host_settings.h"
#include "vorx_enc/vorx_enc.h"

/* The C library's own allocator, under the names it exports for this. */
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

enum { kMostThreads = 64 };

static atomic_int armed;
static int failingThread = -1;
static long failingFrom = 0;
static atomic_long counted[kMostThreads];
static atomic_int threadsStarted;
static __thread int threadIndex; /* in the program's own TLS, made with the thread */
static uintptr_t shineBegin, shineEnd;

static int fromShine(const void* caller) {
    const uintptr_t at = (uintptr_t)caller;
    return at >= shineBegin && at < shineEnd;
}

static int failThis(const void* caller) {
    if (!atomic_load(&armed) || fromShine(caller)) return 0;
    const int thread = threadIndex;
    if (thread < 0 || thread >= kMostThreads) return 0;
    const long count = atomic_fetch_add(&counted[thread], 1) + 1;
    return thread == failingThread && count >= failingFrom;
}

void* malloc(size_t size) {
    if (failThis(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (failThis(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
    if (failThis(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_realloc(old, size);
}

void* memalign(size_t alignment, size_t size) {
    if (failThis(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size) {
    void* made = memalign(alignment, size);
    if (made == NULL) return ENOMEM;
    *block = made;
    return 0;
}

void free(void* block) { __libc_free(block); }

/* Threads are numbered as they start, so that a case names the same one
 * each run. */
typedef int (*CreateFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
static CreateFunction realCreate;

struct Start {
    void* (*run)(void*);
    void* argument;
    int index;
};
static struct Start starts[kMostThreads];

static void* numbered(void* slot) {
    const struct Start* start = (const struct Start*)slot;
    threadIndex = start->index;
    return start->run(start->argument);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*), void* argument) {
    const int index = atomic_fetch_add(&threadsStarted, 1) + 1;
    if (index >= kMostThreads) return EAGAIN;
    starts[index].run = run;
    starts[index].argument = argument;
    starts[index].index = index;
    return realCreate(thread, attributes, numbered, &starts[index]);
}

static int findShine(struct dl_phdr_info* info, size_t size, void* unused) {
    (void)size;
    (void)unused;
    if (info->dlpi_name == NULL || strstr(info->dlpi_name, "libshine") == NULL) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD || (segment->p_flags & PF_X) == 0) continue;
        shineBegin = info->dlpi_addr + segment->p_vaddr;
        shineEnd = shineBegin + segment->p_memsz;
    }
    return 1;
}

struct Library {
    BeInitStreamFunction initStream;
    BeEncodeChunkFunction encodeChunk;
    BeDeinitStreamFunction deinitStream;
    BeCloseStreamFunction closeStream;
    BeWriteInfoTagFunction writeInfoTag;
};

static int lookUp(void* library, const char* name, void* slot) {
    void* address = dlsym(library, name);
    memcpy(slot, &address, sizeof address);
    return address != NULL;
}

static int documented(ResultCode result) { return result == kVorxOk || result == kVorxOutOfMemory; }

/* Everything the host needs of its own is made before the switch is armed. */
enum { kOutputBufferBytes = 8 << 20 };
static uint8_t outputBuffer[kOutputBufferBytes];

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7) return 100;
    threadIndex = 0;
    realCreate = (CreateFunction)dlsym(RTLD_NEXT, "pthread_create");
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    struct Library encoder;
    if (realCreate == NULL || library == NULL || !lookUp(library, "beInitStream", &encoder.initStream) ||
        !lookUp(library, "beEncodeChunk", &encoder.encodeChunk) ||
        !lookUp(library, "beDeinitStream", &encoder.deinitStream) ||
        !lookUp(library, "beCloseStream", &encoder.closeStream) ||
        !lookUp(library, "beWriteInfoTag", &encoder.writeInfoTag)) {
        return 101;
    }
    dl_iterate_phdr(findShine, NULL);
    if (argc == 7) {
        failingThread = atoi(argv[5]);
        failingFrom = atol(argv[6]);
    }
    const size_t values = (size_t)(atof(argv[3]) * 44100) * 2;
    int16_t* samples = (int16_t*)malloc(values * sizeof *samples);
    const int file = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (samples == NULL || file < 0) return 102;
    for (size_t i = 0; i < values; ++i) {
        const double t = (double)(i / 2) / 44100;
        const double f = i % 2 == 0 ? 200 + 1000 * t : 8000 - 1000 * t;
        samples[i] = (int16_t)(20000 * sin(2 * 3.14159265358979 * f * t));
    }
    StreamSettings settings;
    fillHostSettings(&settings);

    ResultCode opened = 0, encoded = 0, flushed = 0, closed = 0, tagged = 0;
    uint32_t chunk = 0, bufferSize = 0, produced = 0;
    StreamHandle stream = 0;
    size_t written = 0;
    atomic_store(&armed, 1);
    opened = encoder.initStream(&settings, &chunk, &bufferSize, &stream);
    if (opened == kVorxOk && bufferSize <= kOutputBufferBytes) {
        for (size_t at = 0; at < values && encoded == kVorxOk; at += chunk) {
            const uint32_t count = (uint32_t)(values - at < chunk ? values - at : chunk);
            encoded = encoder.encodeChunk(stream, count, samples + at, outputBuffer, &produced);
            if (encoded == kVorxOk) written += (size_t)write(file, outputBuffer, produced);
        }
        if (encoded == kVorxOk) {
            flushed = encoder.deinitStream(stream, outputBuffer, &produced);
            if (flushed == kVorxOk) written += (size_t)write(file, outputBuffer, produced);
        }
        closed = encoder.closeStream(stream);
        close(file);
        if (encoded == kVorxOk && flushed == kVorxOk && closed == kVorxOk) tagged = encoder.writeInfoTag(stream, argv[2]);
    }
    atomic_store(&armed, 0);

    FILE* report = fopen(argv[4], "w");
    if (report == NULL) return 103;
    fprintf(report, "init %lu encode %lu flush %lu close %lu tag %lu bytes %zu\nallocations", (unsigned long)opened,
            (unsigned long)encoded, (unsigned long)flushed, (unsigned long)closed, (unsigned long)tagged, written);
    const int threads = atomic_load(&threadsStarted);
    for (int thread = 0; thread <= threads && thread < kMostThreads; ++thread) {
        fprintf(report, " %ld", atomic_load(&counted[thread]));
    }
    fprintf(report, "\n");
    fclose(report);
    return documented(opened) && documented(encoded) && documented(flushed) && closed == kVorxOk &&
                   documented(tagged)
               ? 0
               : 2;
}
