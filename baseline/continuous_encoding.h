#ifndef VORX_BASELINE_CONTINUOUS_ENCODING_H
#define VORX_BASELINE_CONTINUOUS_ENCODING_H

#include <cstdint>
#include <vector>

#include "vorx_enc/vorx_enc.h"

// The library's engine run once over the whole input, one engine from the
// first frame to the last, with the library's own level compensation and
// frame checks: what segmented encoding is measured against.
namespace continuous_encoding {

// The audio frames (no Info frame) for the samples, as many as the library
// gives for them; empty when the settings are refused or the engine fails.
std::vector<std::uint8_t> encode(const StreamSettings& settings, const std::vector<std::int16_t>& samples);

}  // namespace continuous_encoding

#endif
