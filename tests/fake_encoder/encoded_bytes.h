#ifndef VORX_FAKE_ENCODED_BYTES_H
#define VORX_FAKE_ENCODED_BYTES_H

// How the test double turns samples into "encoded" bytes. The tests include
// this too and recompute, from the input file and the plan, the exact bytes
// the output file must hold: a sample lost, repeated, reordered or a byte
// dropped on the way to the file changes everything after it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "vorx_enc/vorx_enc.h"

namespace fake_encoder {

// A checksum of one chunk's sample bytes, as the call log shows it. Words
// of 8 bytes keep inputs of several GiB quick to hash.
inline std::uint64_t chunkChecksum(const void* sampleBytes, std::size_t byteCount) {
    const auto* bytes = static_cast<const unsigned char*>(sampleBytes);
    std::uint64_t hash = 0xcbf29ce484222325ULL ^ byteCount;
    std::size_t offset = 0;
    for (; offset + 8 <= byteCount; offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + offset, sizeof word);
        hash = (hash ^ word) * 0x100000001b3ULL;
    }
    for (; offset < byteCount; ++offset) hash = (hash ^ bytes[offset]) * 0x100000001b3ULL;
    return hash;
}

// The stream's state: every sample seen so far, in order, and how many
// times bytes were produced.
class EncodedByteStream {
public:
    // Takes one chunk in; returns its checksum.
    std::uint64_t absorb(const void* sampleBytes, std::size_t byteCount) {
        const std::uint64_t checksum = chunkChecksum(sampleBytes, byteCount);
        state_ = (state_ ^ checksum) * 0x9e3779b97f4a7c15ULL + 1;
        return checksum;
    }

    // The bytes of one encode or flush call.
    void produce(std::uint8_t* output, std::uint32_t count) {
        std::uint64_t seed = state_ + 0x632be59bd9b4e019ULL * ++productions_;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (i % 8 == 0) seed = nextRandom(seed);
            output[i] = static_cast<std::uint8_t>(seed >> (8 * (i % 8)));
        }
    }

private:
    // splitmix64's finaliser: a different seed gives unrelated bytes.
    static std::uint64_t nextRandom(std::uint64_t x) {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }

    std::uint64_t state_ = 0;
    std::uint64_t productions_ = 0;
};

// What each tag writer appends to the file it is given, so that the tests
// see which one ran, with which handle, and that it came after every
// encoded byte.
inline std::string infoTagTrailer(StreamHandle stream) {
    return "<beWriteInfoTag " + std::to_string(stream) + ">";
}
inline std::string vbrHeaderTrailer() { return "<beWriteVBRHeader>"; }

}  // namespace fake_encoder

#endif
