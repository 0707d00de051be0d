/*
 * Loads vorx_enc.dll from its folder, leaves a stream open with segments
 * still to encode, unloads the library and goes on: the library must stay
 * mapped, since its workers run in it, and the process must end with 0.
 *
 *   unload_with_stream_open.exe
 */

#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "c_host_settings.h"
#include "vorx_enc/vorx_enc.h"

static int lookUp(HMODULE library, const char* name, void* slot) {
    FARPROC address = GetProcAddress(library, name);
    memcpy(slot, &address, sizeof address);
    return address != NULL;
}

int main(void) {
    static int16_t samples[2 * 44100 * 2];
    uint8_t* encoded;
    BeInitStreamFunction initStream;
    BeEncodeChunkFunction encodeChunk;
    StreamSettings settings;
    uint32_t chunk = 0, bufferSize = 0, produced = 0, seed = 1, at;
    StreamHandle stream = 0;
    HMODULE library = LoadLibraryA("vorx_enc.dll");
    if (library == NULL) return 101;
    if (!lookUp(library, "beInitStream", &initStream) || !lookUp(library, "beEncodeChunk", &encodeChunk)) return 102;
    fillHostSettings(&settings);
    if (initStream(&settings, &chunk, &bufferSize, &stream) != kVorxOk) return 103;
    encoded = (uint8_t*)malloc(bufferSize);
    if (encoded == NULL) return 103;
    /* Noise, the engine's slowest input. */
    for (at = 0; at < sizeof samples / sizeof samples[0]; ++at) {
        seed = seed * 1103515245u + 12345u;
        samples[at] = (int16_t)(seed >> 16);
    }
    for (at = 0; at + chunk <= sizeof samples / sizeof samples[0]; at += chunk) {
        if (encodeChunk(stream, chunk, &samples[at], encoded, &produced) != kVorxOk) return 104;
    }
    if (!FreeLibrary(library)) return 105;
    /* Still mapped: the workers go on in the library's code. */
    if (GetModuleHandleA("vorx_enc.dll") != library) return 106;
    Sleep(200);
    return 0;
}
