#include "tag/toc_sampler.h"

namespace vorx {

TocSampler::TocSampler() { offsets_.reserve(kCheckpoints); }

void TocSampler::addFrame(std::uint64_t offset) {
    if (frames_ % stride_ == 0) {
        if (offsets_.size() == kCheckpoints) {
            for (std::size_t i = 0; i < kCheckpoints / 2; ++i) offsets_[i] = offsets_[2 * i];
            offsets_.resize(kCheckpoints / 2);
            stride_ *= 2;
        }
        // Within the reserved room, so never an allocation.
        if (frames_ % stride_ == 0) offsets_.push_back(offset);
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
