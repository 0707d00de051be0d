#include "thread_pool.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace vorx {

ThreadPool::ThreadPool() : state_(new State) {}

ThreadPool::~ThreadPool() {
    if (state_ != nullptr && state_->threads.empty()) delete state_;
    // Otherwise abandoned: see the class's comment.
}

bool ThreadPool::reserve(unsigned count) {
    try {
        state_->threads.reserve(count);
        state_->returned.reserve(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool ThreadPool::startOne() {
    if (state_->threads.size() >= state_->threads.capacity()) return false;
    state_->running.fetch_add(1, std::memory_order_acq_rel);
    try {
        state_->threads.emplace_back(&ThreadPool::work, state_);
    } catch (const std::exception&) {
        // std::system_error for a system limit, std::bad_alloc for memory:
        // those that run take every task.
        state_->running.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    return true;
}

void ThreadPool::submit(Task task) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->queue.push_back(std::move(task));
        wake = state_->idle > 0;
    }
    if (wake) state_->taskQueued.notify_one();
}

// Under the state's lock.
bool ThreadPool::takeTask(State* state, Task* task) {
    if (!state->returned.empty()) {
        *task = std::move(state->returned.back());
        state->returned.pop_back();
        return true;
    }
    if (state->queue.empty()) return false;
    *task = std::move(state->queue.front());
    state->queue.pop_front();
    return true;
}

void ThreadPool::work(State* state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        Task task;
        if (!takeTask(state, &task)) {
            if (state->stopping) return;
            ++state->idle;
            state->taskQueued.wait(lock, [state] {
                return !state->queue.empty() || !state->returned.empty() || state->stopping;
            });
            --state->idle;
            continue;
        }
        lock.unlock();
        try {
            task();
        } catch (const std::bad_alloc&) {
            // The task changed nothing: it goes back for another thread,
            // and this one, short of memory, retires. The room to put it
            // back was reserved, so this cannot fail in turn.
            lock.lock();
            state->returned.push_back(std::move(task));
            state->running.fetch_sub(1, std::memory_order_acq_rel);
            const bool wake = state->idle > 0;
            lock.unlock();
            if (wake) state->taskQueued.notify_one();
            if (state->onRetire) state->onRetire();
            return;
        }
        lock.lock();
    }
}

void ThreadPool::stopAndJoin() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->taskQueued.notify_all();
    for (std::thread& thread : state_->threads) thread.join();
    state_->threads.clear();
}

void ThreadPool::abandon() {
    // Neither the thread objects nor the state may be destroyed: a joinable
    // std::thread ends the process when destroyed, and a thread that still
    // runs reads the state. Both are left for the process's end.
    state_ = nullptr;
}

}  // namespace vorx
