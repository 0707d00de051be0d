// A host's signals and the library's workers: a signal sent to the whole
// process (an interrupt, a child's end, a timer) is never taken by a
// worker, so the host's handler runs on a thread of the host's; the faults
// a worker could raise itself stay open, so a crash handler still sees
// them. The thread that opened the stream keeps its own mask.

#include <dirent.h>
#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library_runs.h"
#include "thread_setting.h"
#include "vorx_enc/vorx_enc.h"

namespace {

std::set<std::string> threadsOfTheProcess() {
    std::set<std::string> threads;
    DIR* const tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return threads;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] != '.') threads.insert(task->d_name);
    }
    closedir(tasks);
    return threads;
}

// The thread's blocked signals as the system reports them: bit n - 1 for
// signal n.
std::uint64_t blockedSignals(const std::string& thread) {
    std::ifstream status("/proc/self/task/" + thread + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    }
    ADD_FAILURE() << "no SigBlk for thread " << thread;
    return 0;
}

bool blocks(std::uint64_t mask, int signal) { return (mask >> (signal - 1) & 1) != 0; }

TEST(HostSignals, WorkersTakeNoneOfTheProcesssSignalsButRaiseTheirOwnFaults) {
    const std::string caller = std::to_string(gettid());
    // ThreadSanitizer starts a thread of its own with the process's first
    // other thread: one is started and joined before the count, so that
    // only the workers are new after it.
    std::thread([] {}).join();
    const std::set<std::string> before = threadsOfTheProcess();
    const std::uint64_t callerMask = blockedSignals(caller);
    ASSERT_FALSE(blocks(callerMask, SIGUSR1)) << "the test thread blocks SIGUSR1 already";

    const ThreadSetting four("4");
    StreamSettings settings = fixedStreamSettings();
    std::uint32_t chunk = 0, bufferSize = 0;
    StreamHandle handle = 0;
    ASSERT_EQ(beInitStream(&settings, &chunk, &bufferSize, &handle), kVorxOk);
    // The first frame begins a segment, and a worker starts for it; none
    // ends before the flush.
    const std::vector<std::int16_t> samples = library_runs::chirp(1.0, 44100, 2, 0.5);
    std::vector<std::uint8_t> output(bufferSize);
    std::uint32_t produced = 0;
    ASSERT_EQ(beEncodeChunk(handle, chunk, samples.data(), output.data(), &produced), kVorxOk);

    std::vector<std::string> workers;
    for (const std::string& thread : threadsOfTheProcess()) {
        if (before.count(thread) == 0) workers.push_back(thread);
    }
    EXPECT_FALSE(workers.empty());
    for (const std::string& worker : workers) {
        // A thread starts with every signal blocked, until the C library
        // gives it the mask it was started with; a mask that keeps the
        // faults blocked hangs the case until its TIMEOUT.
        std::uint64_t mask = blockedSignals(worker);
        while (blocks(mask, SIGSEGV)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mask = blockedSignals(worker);
        }
        for (const int sent : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM, SIGPIPE}) {
            EXPECT_TRUE(blocks(mask, sent)) << "worker " << worker << " takes signal " << sent;
        }
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
            EXPECT_FALSE(blocks(mask, fault)) << "worker " << worker << " blocks fault " << fault;
        }
    }
    EXPECT_EQ(blockedSignals(caller), callerMask);

    EXPECT_EQ(beDeinitStream(handle, output.data(), &produced), kVorxOk);
    EXPECT_EQ(beCloseStream(handle), kVorxOk);
}

}  // namespace
