#ifndef VORX_BASELINE_SEGMENTS_FROM_COUNTER_H
#define VORX_BASELINE_SEGMENTS_FROM_COUNTER_H

#include <cstdint>
#include <vector>

#include "vorx_enc/vorx_enc.h"

// The practical limit of segmented encoding on a machine: `engines`
// threads, each taking the next segment from a shared counter and
// encoding it with the library's own segment encoder, from samples held
// in memory, with nothing gathered, handed over or checked on the way and
// no tag pass. What the library's pipeline costs beyond the engines is
// measured against it.
namespace segments_from_counter {

// The audio frames (no Info frame), the same bytes that the library gives
// for the samples; empty when the settings are refused or an engine fails.
std::vector<std::uint8_t> encode(const StreamSettings& settings, const std::vector<std::int16_t>& samples,
                                 unsigned engines);

}  // namespace segments_from_counter

#endif
