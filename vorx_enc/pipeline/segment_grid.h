#ifndef VORX_ENC_SEGMENT_GRID_H
#define VORX_ENC_SEGMENT_GRID_H

#include <cstdint>

// How a stream is cut into segments that separate engines encode side by
// side. The grid is a function of the frame index alone, so the output is
// the same whatever the number of threads or their timing.
//
// Segment k's engine starts at frame k * kSegmentFrames and is fed the input
// from there on. Its first kPrimingFrames frames only bring the engine's
// state (the filter history, the transform's overlap) to what a continuous
// run would have there, and are dropped; segment 0 has nothing before it
// and keeps them. Each segment keeps frames up to the next segment's first
// kept one, (k + 1) * kSegmentFrames + kPrimingFrames.
//
// The engine pads frames at 44.1 kHz in a pattern that repeats every 49
// frames and that a fresh engine starts from its beginning; engines that
// start at a multiple of 49 frames therefore give every frame the length
// that a continuous run gives it.
namespace vorx {

constexpr std::uint64_t kPaddingPatternFrames = 49;
constexpr std::uint64_t kSegmentFrames = 98;
constexpr std::uint64_t kPrimingFrames = 2;
static_assert(kSegmentFrames % kPaddingPatternFrames == 0, "engines must start where the padding pattern starts");
static_assert(kSegmentFrames > kPrimingFrames, "a segment must keep frames of its own");

// The most frames that a segment keeps, and the most input frames it is fed.
constexpr std::uint64_t kSegmentInputFrames = kSegmentFrames + kPrimingFrames;

constexpr std::uint64_t segmentFirstFrame(std::uint64_t segment) { return segment * kSegmentFrames; }
constexpr std::uint64_t segmentFramesDropped(std::uint64_t segment) { return segment == 0 ? 0 : kPrimingFrames; }
constexpr std::uint64_t segmentFirstKept(std::uint64_t segment) {
    return segmentFirstFrame(segment) + segmentFramesDropped(segment);
}
// One past the last frame it keeps, when the stream goes on past it.
constexpr std::uint64_t segmentEnd(std::uint64_t segment) { return segmentFirstFrame(segment) + kSegmentInputFrames; }

}  // namespace vorx

#endif
