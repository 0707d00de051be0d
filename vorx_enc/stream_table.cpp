#include "stream_table.h"

#include <new>
#include <utility>

#include "never_destroyed.h"
#include "process_hooks.h"
#include "vorx_enc/vorx_enc.h"
#include "shine_engine.h"

namespace vorx {

StreamHandle StreamTable::add(std::shared_ptr<EncoderStream> stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    // 0 is never a handle, so that a zeroed variable names no stream.
    for (std::uint64_t tries = 0; tries <= 0xFFFFFFFFULL; ++tries) {
        const StreamHandle handle = next_++;
        if (next_ == 0) next_ = 1;
        if (handle != 0 && entries_.count(handle) == 0) {
            Entry& added = entries_[handle];
            added.stream = std::move(stream);
            added.process = process_;
            return handle;
        }
    }
    return 0;
}

// Under the lock. Null for a handle that names nothing.
StreamTable::Entry* StreamTable::entry(StreamHandle handle) {
    const auto found = entries_.find(handle);
    return found == entries_.end() ? nullptr : &found->second;
}

ResultCode StreamTable::findStream(StreamHandle handle, std::shared_ptr<EncoderStream>* stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* found = entry(handle);
    if (found == nullptr) return kVorxUnknownHandle;
    if (found->process != process_) return kVorxStreamForked;
    if (!found->stream) return kVorxStreamClosed;
    *stream = found->stream;
    return kVorxOk;
}

ResultCode StreamTable::findRecord(StreamHandle handle, StreamRecord* record) {
    std::shared_ptr<EncoderStream> open;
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
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* found = entry(handle);
    if (found == nullptr || !found->stream) return;
    // Room first, so that a failure leaves the stream as it was.
    records_.emplace(recordsKept_, handle);
    found->kept = recordsKept_++;
    found->record = record;
    found->stream.reset();
    dropOldestRecords();
}

// Under the lock.
void StreamTable::dropOldestRecords() {
    while (records_.size() > kKeptRecords) {
        entries_.erase(records_.begin()->second);
        records_.erase(records_.begin());
    }
}

void StreamTable::remove(StreamHandle handle) {
    std::shared_ptr<EncoderStream> released;
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* found = entry(handle);
    if (found == nullptr || !found->stream) return;
    // The stream is destroyed once the lock is given back.
    released = std::move(found->stream);
    entries_.erase(handle);
}

void StreamTable::forgetRecord(StreamHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* found = entry(handle);
    if (found == nullptr || found->stream) return;
    records_.erase(found->kept);
    entries_.erase(handle);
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

// The table that the fork handlers guard; set once, before they are
// registered.
StreamTable* guardedTable = nullptr;

// A worker may be opening an engine, another thread may be in the table,
// when the process forks: the child gets both locks free and the table
// whole.
void prepareFork() {
    ShineEngine::lockOpening();
    guardedTable->lockForFork();
}

void afterForkInParent() {
    guardedTable->unlockInParent();
    ShineEngine::unlockOpening();
}

void afterForkInChild() {
    guardedTable->disownInChild();
    ShineEngine::unlockOpening();
}

// Throws std::bad_alloc when the library cannot be kept safe, so that the
// first stream fails with kVorxOutOfMemory and the next one tries again.
void guardForks(StreamTable* table) {
    if (!keepLibraryLoaded()) throw std::bad_alloc();
    guardedTable = table;
    if (!watchForks(prepareFork, afterForkInParent, afterForkInChild)) {
        guardedTable = nullptr;
        throw std::bad_alloc();
    }
}

}  // namespace

StreamTable::StreamTable() { guardForks(this); }

StreamTable& streamTable() {
    // See the declaration.
    static NeverDestroyed<StreamTable> table;
    return table.get();
}

}  // namespace vorx
