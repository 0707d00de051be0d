#ifndef VORX_CONVERSION_WORKERS_H
#define VORX_CONVERSION_WORKERS_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads that run the conversion's jobs while the main
// thread feeds the encoder. Each thread runs the tasks given to it, in the
// order given, so that a caller can keep work that must stay in order on
// one thread. A task is whatever the caller points to; the workers only run
// it and mark it done. Nothing here calls the encoder library: the main
// thread alone does, in the contract's order.

struct ConversionTask {
    // Run on the worker it was given to, with that worker's number
    // (0 .. count-1), which picks the per-worker state.
    std::function<void(unsigned worker)> run;
    bool done = false;
};

// Each wake-up goes to the one thread that has something to do: the worker
// given a task, or the caller once the task it waits for is done. On a
// machine whose every core is busy, a thread woken for nothing costs the
// others their turn.
struct ConversionWorkers {
    std::mutex lock;
    std::unique_ptr<std::condition_variable[]> taskWaiting;  // per worker
    std::vector<std::deque<ConversionTask*>> pending;  // per worker
    std::condition_variable taskDone;
    const ConversionTask* awaited = nullptr;  // what the caller waits for
    bool stopping = false;
    std::vector<std::thread> threads;
};

// Starts up to count threads and returns how many run; fewer (even none)
// when the system has no more to give. With none the caller runs its
// tasks itself.
unsigned startConversionWorkers(ConversionWorkers& workers, unsigned count);

// Queues the task for that worker, behind the ones it has.
void submitConversionTask(ConversionWorkers& workers, ConversionTask& task, unsigned worker);

// Returns once the task has run.
void waitForConversionTask(ConversionWorkers& workers, ConversionTask& task);

// Lets the workers finish what is queued, then joins them. Called on the
// successful path only: a run that fails leaves its workers to the end of
// the process, as it leaves everything else.
void stopConversionWorkers(ConversionWorkers& workers);

#endif
