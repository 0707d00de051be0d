#include "block_plan.h"

#include <algorithm>
#include <numeric>

namespace {

// About a third of a second of output per job: small enough that the jobs
// in flight stay within a few MiB, large enough that starting a resampler
// afresh costs little beside the block's own work.
constexpr std::uint64_t kOutputFramesPerBlock = 16384;
// The resampler's filter and its latency reach about 13 ms at 48000 Hz and
// above (640 input frames at 48000 Hz, 3840 at 384000 Hz), and at most 880
// input frames below: the overlap is twice that or more.
constexpr std::uint64_t kOverlapAtOutputRate = 1536;
constexpr std::uint64_t kLeastOverlap = 1024;

std::uint64_t roundUpToMultiple(std::uint64_t value, std::uint64_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

BlockPlan blockPlanFor(std::uint32_t inputRate) {
    BlockPlan plan;
    plan.inputRate = inputRate;
    plan.resampling = inputRate != kOutputRate;
    const std::uint64_t common = std::gcd(std::uint64_t{inputRate}, std::uint64_t{kOutputRate});
    plan.ratioInput = inputRate / common;
    plan.ratioOutput = kOutputRate / common;
    const std::uint64_t wantedBlock = kOutputFramesPerBlock * inputRate / kOutputRate;
    plan.blockFrames = std::max(plan.ratioInput, wantedBlock / plan.ratioInput * plan.ratioInput);
    if (plan.resampling) {
        const std::uint64_t wantedOverlap = std::max(kLeastOverlap, kOverlapAtOutputRate * inputRate / kOutputRate);
        plan.overlapFrames = roundUpToMultiple(wantedOverlap, plan.ratioInput);
    }
    return plan;
}

void limitBlockFrames(BlockPlan& plan, std::uint64_t most) {
    plan.blockFrames = std::max(plan.ratioInput, std::min(plan.blockFrames, most / plan.ratioInput * plan.ratioInput));
}

std::uint64_t outputFramesOf(const BlockPlan& plan, std::uint64_t inputFrames) {
    // In two parts, so that no product can overflow for any length a file has.
    const std::uint64_t whole = inputFrames / plan.ratioInput;
    const std::uint64_t rest = inputFrames % plan.ratioInput;
    return whole * plan.ratioOutput + (rest * plan.ratioOutput * 2 + plan.ratioInput) / (plan.ratioInput * 2);
}

std::uint64_t outputFrameAt(const BlockPlan& plan, std::uint64_t inputFrame) {
    return inputFrame / plan.ratioInput * plan.ratioOutput;
}
