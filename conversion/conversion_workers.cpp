/*
 * Runs queued conversion tasks on threads that each have their own queue and condition variable,
 * all guarded by one mutex. A task goes into its worker's queue, runs with the mutex released, and
 * is marked done under the mutex, where a waiting caller sees it.
 */
#include "conversion_workers.h"

#include <exception>

namespace {

void workUntilStopped(ConversionWorkers& workers, unsigned worker) {
    std::unique_lock<std::mutex> held(workers.lock);
    // This reference stays good while the mutex is released because pending is sized once, before
    // the first thread starts.
    std::deque<ConversionTask*>& mine = workers.pending[worker];
    std::condition_variable& wake = workers.taskWaiting[worker];
    for (;;) {
        wake.wait(held, [&] { return workers.stopping || !mine.empty(); });
        // An empty queue here means stopping is set, so tasks queued before the stop still run
        // first.
        if (mine.empty()) return;
        ConversionTask* task = mine.front();
        mine.pop_front();
        held.unlock();
        task->run(worker);
        held.lock();
        task->done = true;
        // If the task ends before the caller waits, nobody is notified; the caller's predicate
        // finds done already true.
        if (workers.awaited == task) workers.taskDone.notify_one();
    }
}

}  // namespace

unsigned startConversionWorkers(ConversionWorkers& workers, unsigned count) {
    // Every queue exists before any thread looks at its own.
    try {
        workers.pending.resize(count);
        workers.taskWaiting = std::make_unique<std::condition_variable[]>(count);
    } catch (const std::exception&) {
        return 0;
    }
    for (unsigned worker = 0; worker < count; ++worker) {
        // note: std::thread reports a system without threads to spare by
        // throwing; the conversion then goes on with the ones it has.
        try {
            workers.threads.emplace_back(workUntilStopped, std::ref(workers), worker);
        } catch (const std::exception&) {
            break;
        }
    }
    // With count 4 and a failure on the third thread this returns 2: only workers 0 and 1 exist,
    // and a task queued for worker 2 would never run.
    return static_cast<unsigned>(workers.threads.size());
}

void submitConversionTask(ConversionWorkers& workers, ConversionTask& task, unsigned worker) {
    {
        std::lock_guard<std::mutex> held(workers.lock);
        task.done = false;
        workers.pending[worker].push_back(&task);
    }
    workers.taskWaiting[worker].notify_one();
}

void waitForConversionTask(ConversionWorkers& workers, ConversionTask& task) {
    std::unique_lock<std::mutex> held(workers.lock);
    workers.awaited = &task;
    workers.taskDone.wait(held, [&] { return task.done; });
    workers.awaited = nullptr;
}

void stopConversionWorkers(ConversionWorkers& workers) {
    {
        std::lock_guard<std::mutex> held(workers.lock);
        workers.stopping = true;
    }
    for (std::size_t worker = 0; worker < workers.pending.size(); ++worker) workers.taskWaiting[worker].notify_one();
    for (std::thread& thread : workers.threads) thread.join();
    workers.threads.clear();
}
