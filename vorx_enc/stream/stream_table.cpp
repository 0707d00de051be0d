#include "stream/stream_table.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "platform/fork_handlers.h"
#include "platform/library_pin.h"
#include "never_destroyed.h"
#include "plain_allocation.h"
#include "vorx_enc/vorx_enc.h"
#include "engine/shine_engine.h"

namespace vorx {

// Under the lock. Where `handle` is, or would go.
std::size_t StreamTable::position(StreamHandle handle) const {
    Entry** const end = entries_ + count_;
    return static_cast<std::size_t>(
        std::lower_bound(entries_, end, handle, [](const Entry* e, StreamHandle h) { return e->handle < h; }) -
        entries_);
}

// Under the lock. Null for a handle that names nothing.
StreamTable::Entry* StreamTable::entry(StreamHandle handle) {
    const std::size_t at = position(handle);
    return at < count_ && entries_[at]->handle == handle ? entries_[at] : nullptr;
}

// Under the lock.
bool StreamTable::makeRoomForOneMore() {
    if (count_ < capacity_) return true;
    const std::size_t grown = capacity_ == 0 ? 16 : capacity_ * 2;
    Entry** larger = allocatePlain<Entry*>(grown);
    if (larger == nullptr) return false;
    std::copy(entries_, entries_ + count_, larger);
    std::free(entries_);
    entries_ = larger;
    capacity_ = grown;
    return true;
}

StreamHandle StreamTable::add(StreamRef stream) {
    Entry* added = makePlain<Entry>();
    if (added == nullptr) return 0;
    added->stream = std::move(stream);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (makeRoomForOneMore()) {
            // 0 is never a handle, so that a zeroed variable names no stream.
            for (std::uint64_t tries = 0; tries <= 0xFFFFFFFFULL; ++tries) {
                const StreamHandle handle = next_++;
                if (next_ == 0) next_ = 1;
                if (handle == 0 || entry(handle) != nullptr) continue;
                const std::size_t at = position(handle);
                std::copy_backward(entries_ + at, entries_ + count_, entries_ + count_ + 1);
                entries_[at] = added;
                ++count_;
                added->handle = handle;
                added->process = process_;
                return handle;
            }
        }
    }
    // Its stream, never used, goes with it.
    destroyPlain(added);
    return 0;
}

ResultCode StreamTable::findStream(StreamHandle handle, StreamRef* stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* found = entry(handle);
    if (found == nullptr) return kVorxUnknownHandle;
    if (found->process != process_) return kVorxStreamForked;
    if (!found->stream) return kVorxStreamClosed;
    *stream = found->stream;
    return kVorxOk;
}

ResultCode StreamTable::findRecord(StreamHandle handle, StreamRecord* record) {
    StreamRef open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Entry* found = entry(handle);
        if (found == nullptr) return kVorxUnknownHandle;
        if (found->process != process_) return kVorxStreamForked;
        if (!found->stream) {
            *record = found->record;
            return kVorxOk;
        }
        open = found->stream;
    }
    // The stream's own lock is never taken under the table's.
    return open->record(record) ? kVorxOk : kVorxStreamNotFlushed;
}

void StreamTable::keepRecord(StreamHandle handle, const StreamRecord& record) {
    StreamRef released;
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* found = entry(handle);
    if (found == nullptr || !found->stream) return;
    found->kept = recordsKept_++;
    found->record = record;
    // The stream is destroyed once the lock is given back.
    released = std::move(found->stream);
    ++records_;
    dropOldestRecords();
}

// Under the lock. Frees what it erases; allocates nothing.
void StreamTable::erase(std::size_t at) {
    Entry* erased = entries_[at];
    if (!erased->stream) --records_;
    std::copy(entries_ + at + 1, entries_ + count_, entries_ + at);
    --count_;
    destroyPlain(erased);
    // Nothing of the library stays behind once every stream has gone.
    if (count_ == 0) {
        std::free(entries_);
        entries_ = nullptr;
        capacity_ = 0;
    }
}

// Under the lock. Only once more than kKeptRecords streams were left
// untagged, and then one at a time: a look over the table, no index of ages
// that would need memory of its own.
void StreamTable::dropOldestRecords() {
    while (records_ > kKeptRecords) {
        std::size_t oldest = count_;
        for (std::size_t at = 0; at < count_; ++at) {
            if (!entries_[at]->stream && (oldest == count_ || entries_[at]->kept < entries_[oldest]->kept)) {
                oldest = at;
            }
        }
        erase(oldest);
    }
}

void StreamTable::remove(StreamHandle handle) {
    StreamRef released;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t at = position(handle);
    if (at == count_ || entries_[at]->handle != handle || !entries_[at]->stream) return;
    // The stream is destroyed once the lock is given back.
    released = entries_[at]->stream;
    erase(at);
}

void StreamTable::forgetRecord(StreamHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t at = position(handle);
    if (at == count_ || entries_[at]->handle != handle || entries_[at]->stream) return;
    erase(at);
}

void StreamTable::lockForFork() { mutex_.lock(); }

void StreamTable::unlockInParent() { mutex_.unlock(); }

// The child has only the thread that forked, which holds the lock: nothing
// here waits, allocates or frees.
void StreamTable::disownInChild() {
    ++process_;
    mutex_.unlock();
}

namespace {

// Built when the library is loaded, before anything can call it or fork
// inside it: no function-local static, whose guard a fork child could
// inherit "being built" by a thread it does not have.
NeverDestroyed<StreamTable> theTable;

// A worker may be opening an engine, another thread may be in the table,
// when the process forks: the child gets both locks free and the table
// whole.
void prepareFork() {
    ShineEngine::lockOpening();
    theTable.get().lockForFork();
}

void afterForkInParent() {
    theTable.get().unlockInParent();
    ShineEngine::unlockOpening();
}

void afterForkInChild() {
    theTable.get().disownInChild();
    ShineEngine::unlockOpening();
}

std::atomic<bool> forksWatched{false};
std::atomic<bool> libraryKept{false};
std::atomic_flag watchingForks = ATOMIC_FLAG_INIT;

// Registered at load, after the table (the same file, so in this order).
struct ForksWatchedAtLoad {
    ForksWatchedAtLoad() { forksWatched.store(registerForkHandlers(prepareFork, afterForkInParent, afterForkInChild)); }
};
const ForksWatchedAtLoad forksWatchedAtLoad;

}  // namespace

StreamTable& streamTable() { return theTable.get(); }

bool processReady() {
    // Keeping the library loaded may be asked for twice; watching forks may
    // not, or a fork would lock the table twice.
    if (!libraryKept.load(std::memory_order_acquire)) libraryKept.store(keepLibraryLoaded(), std::memory_order_release);
    if (!forksWatched.load(std::memory_order_acquire) && !watchingForks.test_and_set(std::memory_order_acq_rel)) {
        const bool registered = registerForkHandlers(prepareFork, afterForkInParent, afterForkInChild);
        forksWatched.store(registered, std::memory_order_release);
        watchingForks.clear(std::memory_order_release);
    }
    return libraryKept.load(std::memory_order_acquire) && forksWatched.load(std::memory_order_acquire);
}

}  // namespace vorx
