#ifndef VORX_BLOCK_PLAN_H
#define VORX_BLOCK_PLAN_H

#include <cstdint>

// Where the input is cut for the conversion's jobs. Job k converts the
// input frames [k x blockFrames, (k + 1) x blockFrames) into the output
// frames that the continuous conversion gives them; to resample them it
// feeds its resampler from overlapFrames before its block (whatever the
// resampler held before has passed by then) to overlapFrames past it, so
// that the filter has settled where the job's own output begins and has
// seen all it needs where it ends. Both counts are multiples of the
// rate ratio's input side, so every cut falls on a whole output frame: the
// jobs' outputs laid end to end hold exactly the continuous run's frame
// count, and their values differ from it far below the 16-bit step.

constexpr std::uint32_t kOutputRate = 44100;

struct BlockPlan {
    std::uint32_t inputRate = kOutputRate;
    bool resampling = false;
    // The rate ratio in lowest terms: ratioInput input frames give
    // ratioOutput output frames.
    std::uint64_t ratioInput = 1;
    std::uint64_t ratioOutput = 1;
    std::uint64_t blockFrames = 0;
    std::uint64_t overlapFrames = 0;
};

BlockPlan blockPlanFor(std::uint32_t inputRate);

// Makes the blocks no longer than most input frames where the ratio allows
// (never shorter than one step of it).
void limitBlockFrames(BlockPlan& plan, std::uint64_t most);

// The output frames of inputFrames input frames: round(inputFrames x 44100 /
// inputRate).
std::uint64_t outputFramesOf(const BlockPlan& plan, std::uint64_t inputFrames);

// The output frame at which input frame inputFrame lies; exact for every
// multiple of ratioInput.
std::uint64_t outputFrameAt(const BlockPlan& plan, std::uint64_t inputFrame);

#endif
