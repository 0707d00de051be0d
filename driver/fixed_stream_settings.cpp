/*
 * Fills a fresh settings record and returns it by value, so callers can pass beInitStream a
 * pointer to their own copy.
 */
#include "fixed_stream_settings.h"

StreamSettings fixedStreamSettings() {
    StreamSettings settings = {};
    settings.recordFormat = 256;
    settings.recordVersion = 1;
    // Taken from the compiled type, so it follows any change to the struct's layout.
    settings.recordSize = sizeof(StreamSettings);
    settings.sampleRate = 44100;
    settings.field16 = 0;
    settings.mode = 1;
    settings.bitrate = 128;
    settings.field32 = 4;
    settings.mpegVersion = 1;
    settings.field40 = 0;
    settings.field44 = 0;
    settings.original = 1;
    settings.field64 = 1;
    settings.field84 = 1;
    return settings;
}
