#ifndef VORX_ENC_TOC_SAMPLER_H
#define VORX_ENC_TOC_SAMPLER_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "tag/info_frame.h"

namespace vorx {

// The Info frame's table of contents, gathered frame by frame in memory of
// a fixed size, however long the stream. It keeps the offset of every
// `stride`-th audio frame, kCheckpoints at most; when they are all used,
// every other one goes and the stride doubles.
//
// Entry i is where the audio frame at i percent of the frames begins, in
// 256ths of the stream's bytes. It is exact while the stream has at most
// kCheckpoints frames; beyond that it is the offset of the last kept frame
// at or before that one: at most stride - 1 frames early, about a
// thousandth of the stream, which a seek does not notice.
class TocSampler {
public:
    static constexpr std::size_t kCheckpoints = 2048;

    // The next audio frame begins at `offset` (from the Info frame's
    // first byte).
    void addFrame(std::uint64_t offset);
    std::uint64_t frames() const { return frames_; }

    std::array<std::uint8_t, kTocEntries> table(std::uint64_t streamBytes) const;

private:
    // Of frames 0, stride, 2 * stride, ...: held in place, so that making
    // a sampler never allocates.
    std::array<std::uint64_t, kCheckpoints> offsets_;
    std::size_t kept_ = 0;
    std::uint64_t stride_ = 1;
    std::uint64_t frames_ = 0;
};

}  // namespace vorx

#endif
