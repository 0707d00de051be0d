/*
 * Folds a frame's bytes in order into one number; zero length returns the seed.
 */
#include "stream/stream_record.h"

namespace vorx {

std::uint32_t frameCheck(const std::uint8_t* frame, std::size_t length) {
    std::uint32_t hash = 2166136261U;
    for (std::size_t i = 0; i < length; ++i) hash = (hash ^ frame[i]) * 16777619U;
    return hash;
}

}  // namespace vorx
