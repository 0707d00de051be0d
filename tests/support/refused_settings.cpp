/*
 * Keeps the refused settings in a table and looks them up by scanning it; sample rate, bitrate and
 * mode must all match.
 */
#include "refused_settings.h"

const RefusedSetting kRefusedSettings[3] = {
    {"Mono44k320", 44100, 320, 3},
    {"Mono32k256", 32000, 256, 3},
    {"Mono32k320", 32000, 320, 3},
};

bool isRefusedSetting(std::uint32_t sampleRate, std::uint32_t bitrate, std::uint32_t mode) {
    for (const RefusedSetting& refused : kRefusedSettings) {
        if (refused.sampleRate == sampleRate && refused.bitrate == bitrate && refused.mode == mode) return true;
    }
    return false;
}
