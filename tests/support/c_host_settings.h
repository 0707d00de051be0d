#ifndef VORX_TESTS_C_HOST_SETTINGS_H
#define VORX_TESTS_C_HOST_SETTINGS_H

/* The settings record of 44100 Hz joint stereo at 128 kbit/s, as the
 * test programs written in C (C99) fill it: every other byte zero. */

#include <string.h>

#include "vorx_enc/vorx_enc.h"

static void fillHostSettings(StreamSettings* settings) {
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

#endif
