#ifndef VORX_ENC_THREAD_POOL_H
#define VORX_ENC_THREAD_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>


namespace vorx {

// A fixed pool of threads over a queue of tasks, taken in the order they
// were submitted.
//
// A task that throws std::bad_alloc before it has changed anything goes
// back to the front of the queue for another thread, and the thread that
// ran it retires: the pool carries on with fewer threads, and once it has
// none (running() is 0) the owner sees to the work itself.
//
// Only stopAndJoin waits for the threads. The destructor never joins,
// locks or waits: a pool that was not stopped is abandoned, its threads
// and their state left as they are, which is all that can be done at the
// end of a process or in a fork child, where they are gone or going.
class ThreadPool {
public:
    using Task = std::function<void()>;

    ThreadPool();
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Makes room for up to `count` threads; false when there is no memory
    // for it, and then no thread is ever started.
    [[nodiscard]] bool reserve(unsigned count);
    // Starts one more thread, up to the count reserved; false when the
    // system gives none (a limit, or memory).
    [[nodiscard]] bool startOne();
    unsigned started() const { return state_ == nullptr ? 0 : static_cast<unsigned>(state_->threads.size()); }
    // Threads that have not retired.
    unsigned running() const { return state_->running.load(std::memory_order_acquire); }

    // Throws std::bad_alloc when the queue cannot grow.
    void submit(Task task);

    // Tasks finish as they will; the threads then end and are joined.
    void stopAndJoin();
    // Drops the threads and the pool's state without touching either: for
    // a fork child, whose copy of them belongs to threads it does not have.
    void abandon();

    // Called on a thread that retires, after it has put its task back.
    void setOnRetire(std::function<void()> onRetire) { state_->onRetire = std::move(onRetire); }

private:
    // Everything the threads touch, so that an abandoned pool can leave it
    // to them.
    struct State {
        std::mutex mutex;
        std::condition_variable taskQueued;
        std::deque<Task> queue;     // under mutex
        unsigned idle = 0;          // threads waiting for a task, under mutex
        bool stopping = false;      // under mutex
        std::vector<Task> returned;  // put back by a retiring thread, under mutex;
                                     // room for one per thread, reserved at start
        std::atomic<unsigned> running{0};
        std::function<void()> onRetire;
        std::vector<std::thread> threads;
    };

    static void work(State* state);

    [[nodiscard]] static bool takeTask(State* state, Task* task);

    State* state_;  // null once abandoned
};

}  // namespace vorx

#endif
