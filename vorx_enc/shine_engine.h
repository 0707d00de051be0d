#ifndef VORX_ENC_SHINE_ENGINE_H
#define VORX_ENC_SHINE_ENGINE_H

#include <cstddef>
#include <cstdint>

#include "mpeg_frame.h"

struct shine_global_flags;

namespace vorx {

// libshine behind a small interface, so that its header (no C++ guard,
// global enums named STEREO, MONO, NONE) stays in one source file.
class ShineEngine {
public:
    ShineEngine() = default;
    ~ShineEngine();
    ShineEngine(const ShineEngine&) = delete;
    ShineEngine& operator=(const ShineEngine&) = delete;

    bool open(const StreamFormat& format);
    void close();
    bool isOpen() const { return engine_ != nullptr; }

    // Encodes one pass: kSamplesPerFrame values per channel, interleaved.
    // The bytes stay valid until the next call; the engine hands them out in
    // 4-byte words, so they end anywhere in a frame.
    const std::uint8_t* encodePass(std::int16_t* interleaved, std::size_t* byteCount);

    // The engine's version, major and minor, from its build information.
    static unsigned versionMajor();
    static unsigned versionMinor();

private:
    shine_global_flags* engine_ = nullptr;
};

}  // namespace vorx

#endif
