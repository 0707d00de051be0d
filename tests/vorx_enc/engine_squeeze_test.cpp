// An engine opened when memory runs out between libshine's own two
// allocations: there is room for its state but not for its bit buffer,
// which it does not check. The library's reservation must refuse it
// cleanly; without it the engine writes through a null pointer.

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "child_process.h"
#include "mpeg/mpeg_frame.h"
#include "engine/shine_engine.h"

namespace {

// libshine 3.1 allocates 95,896 bytes of state, then its 4 KiB bit buffer:
// the state fits in the hole, the buffer not beside it.
constexpr std::size_t kHoleBytes = 96 * 1024;

std::size_t addressSpaceInUse() {
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    const int read = std::fscanf(statm, "%lu", &pages);
    std::fclose(statm);
    return read == 1 ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Where the blocks of fill() stay reachable, so that the compiler keeps
// every allocation.
void* volatile filled = nullptr;

// Fills the heap with blocks of this size until none more fits; each block
// holds the last, so nothing else is allocated meanwhile.
void fill(std::size_t size) {
    while (void* block = std::malloc(size)) {
        *static_cast<void**>(block) = filled;
        filled = block;
    }
}

// In a child: 0 when the engine was refused, 1 when it opened and encoded,
// 3 when the squeeze did not leave the hole it should.
[[noreturn]] void openEngineInTheHole() {
    const std::size_t limit = addressSpaceInUse() + (8 << 20);
    const rlimit capped = {limit, limit};
    if (limit == 0 || setrlimit(RLIMIT_AS, &capped) != 0) _exit(3);
    void* hole = std::malloc(kHoleBytes);
    if (hole == nullptr) _exit(3);
    // Large to small, twice, so that free blocks left by the test's own
    // past are taken as well.
    for (int round = 0; round < 2; ++round) {
        for (const std::size_t size : {std::size_t{4096}, std::size_t{1024}, std::size_t{64}}) {
            fill(size);
        }
    }
    // Volatile, or the compiler takes the unused allocation for a success.
    void* volatile probe = std::malloc(4096);
    if (probe != nullptr) _exit(3);
    std::free(hole);

    vorx::StreamFormat format;
    format.sampleRate = 44100;
    format.bitrate = 128;
    format.mode = vorx::ChannelMode::kStereo;
    vorx::ShineEngine engine;
    if (!engine.open(format)) _exit(0);
    static std::int16_t silence[2 * vorx::kSamplesPerFrame];
    std::size_t bytes = 0;
    for (int pass = 0; pass < 4; ++pass) engine.encodePass(silence, &bytes);
    _exit(1);
}

TEST(AddressSpace, AnEngineThatDoesNotFitIsRefusedRatherThanBroken) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) openEngineInTheHole();
    const ChildEnd end = awaitChild(child, 60);
    ASSERT_TRUE(end.exited) << describe(end);
    ASSERT_NE(end.status, 3) << "the heap could not be squeezed as planned";
    EXPECT_TRUE(end.status == 0 || end.status == 1) << describe(end);
}

}  // namespace
