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
// A waiter counts itself in and then tests its condition; a changer stores
// its change and then looks for waiters, both with a read-modify-write of
// the count, so that one of the two comes second in the count's order and
// sees the other: either the changer sees the waiter, and takes the lock
// that the waiter holds until it sleeps, or the waiter sees the change.
// (Read-modify-writes rather than fences, which ThreadSanitizer does not
// follow.)
class ChangeSignal {
public:
    template <typename Ready>
    void waitUntil(Ready ready) {
        if (ready()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        waiters_.fetch_add(1, std::memory_order_acq_rel);
        condition_.wait(lock, ready);
        waiters_.fetch_sub(1, std::memory_order_acq_rel);
    }

    // Called after the change is stored.
    void notifyChange() {
        if (waiters_.fetch_add(0, std::memory_order_acq_rel) == 0) return;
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
