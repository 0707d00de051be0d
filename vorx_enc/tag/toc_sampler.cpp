#include "tag/toc_sampler.h"

namespace vorx {

void TocSampler::addFrame(std::uint64_t offset) {
    if (frames_ % stride_ == 0) {
        if (kept_ == kCheckpoints) {
            for (std::size_t i = 0; i < kCheckpoints / 2; ++i) offsets_[i] = offsets_[2 * i];
            kept_ = kCheckpoints / 2;
            stride_ *= 2;
        }
        if (frames_ % stride_ == 0) offsets_[kept_++] = offset;
    }
    ++frames_;
}

std::array<std::uint8_t, kTocEntries> TocSampler::table(std::uint64_t streamBytes) const {
    std::array<std::uint8_t, kTocEntries> toc = {};
    if (frames_ == 0 || streamBytes == 0) return toc;
    for (std::size_t i = 0; i < kTocEntries; ++i) {
        const std::uint64_t frame = i * frames_ / kTocEntries;
        const std::uint64_t offset = offsets_[static_cast<std::size_t>(frame / stride_)];
        // Offsets below 2^56 bytes: the product stays within 64 bits.
        const std::uint64_t entry = offset * 256 / streamBytes;
        toc[i] = static_cast<std::uint8_t>(entry < 255 ? entry : 255);
    }
    return toc;
}

}  // namespace vorx
