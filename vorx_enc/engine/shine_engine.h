#ifndef VORX_ENC_SHINE_ENGINE_H
#define VORX_ENC_SHINE_ENGINE_H

#include <cstddef>
#include <cstdint>

#include "mpeg/mpeg_frame.h"

struct shine_global_flags;

namespace vorx {

// Samples of delay of the engine's own, as the Info header gives them to
// decoders; with the decoder's own 529 the signal comes back 1057 samples
// late.
constexpr std::uint32_t kEngineDelay = 528;

// The engine decodes 9/8 as loud as its input and overflows, a tone turning
// to noise, once a spectral line passes about 0.78 of full scale (a full-scale
// square wave's fundamental is 4/pi). So the input is brought down by 4/9
// before the engine, and each granule's global gain raised by four steps of
// 2^(1/4), a factor of 2, after it: the loudest input stays below 0.57 inside
// the engine and comes back at its own level.
constexpr int kEngineInputNumerator = 4;
constexpr int kEngineInputDenominator = 9;
constexpr unsigned kGlobalGainRaise = 4;

// value * 4/9, rounded to nearest, in 16.16 fixed point: a multiply and a
// shift, which the compiler vectorises, where a division per sample cost
// more than all the rest of the library's own work.
constexpr std::int32_t kEngineInputScale =
    (kEngineInputNumerator * 65536 + kEngineInputDenominator / 2) / kEngineInputDenominator;

inline std::int16_t toEngineLevel(std::int16_t value) {
    return static_cast<std::int16_t>((value * kEngineInputScale + 32768) >> 16);
}

// What libshine allocates for an engine, with room to spare: about 97 KB of
// state and a 4 KiB bit buffer, the same for every setting. It stays below
// the C library's mmap threshold (128 KiB), so that the freed reservation
// stays in this thread's heap for libshine instead of going back to the
// system, where a worker starting beside it could take that room first.
constexpr std::size_t kEngineReservation = 120 * 1024;

// libshine behind a small interface, so that its header (no C++ guard,
// global enums named STEREO, MONO, NONE) stays in one source file.
class ShineEngine {
public:
    ShineEngine() = default;
    ~ShineEngine();
    ShineEngine(const ShineEngine&) = delete;
    ShineEngine& operator=(const ShineEngine&) = delete;

    // False when the settings are refused or the memory is short. Engines
    // are opened one at a time, each after a reservation of what it needs
    // (libshine does not check its own allocations, so a short one would
    // write through a null pointer later).
    [[nodiscard]] bool open(const StreamFormat& format);
    void close();
    bool isOpen() const { return engine_ != nullptr; }

    // Encodes one pass: kSamplesPerFrame values per channel, interleaved.
    // The bytes stay valid until the next call; the engine hands them out in
    // 4-byte words, so they end anywhere in a frame.
    const std::uint8_t* encodePass(std::int16_t* interleaved, std::size_t* byteCount);

    // The engine's version, major and minor, from its build information.
    static unsigned versionMajor();
    static unsigned versionMinor();

    // Held across a fork(), so that the child never inherits it taken.
    static void lockOpening();
    static void unlockOpening();

private:
    shine_global_flags* engine_ = nullptr;
};

}  // namespace vorx

#endif
