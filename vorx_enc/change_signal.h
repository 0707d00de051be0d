#ifndef VORX_ENC_CHANGE_SIGNAL_H
#define VORX_ENC_CHANGE_SIGNAL_H

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vorx {

// Lets threads wait for a change of state kept in atomics. The side that
// makes the change takes no lock when nobody waits, and wakes the waiters
// after unlocking, never under the lock.
//
// It relies on the classic pair of full fences: a waiter counts itself in
// and then tests its condition, a changer stores its change and then looks
// for waiters. Either the changer sees the waiter, and takes the lock that
// the waiter holds until it sleeps, or the waiter sees the change.
class ChangeSignal {
public:
    template <typename Ready>
    void waitUntil(Ready ready) {
        if (ready()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        waiters_.fetch_add(1, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        condition_.wait(lock, ready);
        waiters_.fetch_sub(1, std::memory_order_relaxed);
    }

    // Called after the change is stored.
    void notifyChange() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (waiters_.load(std::memory_order_seq_cst) == 0) return;
        { std::lock_guard<std::mutex> lock(mutex_); }
        condition_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    std::atomic<unsigned> waiters_{0};
};

}  // namespace vorx

#endif
