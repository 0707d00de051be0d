#ifndef VORX_ENC_STREAM_TABLE_H
#define VORX_ENC_STREAM_TABLE_H

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "vorx_enc/vorx_enc.h"
#include "stream/stream_record.h"
#include "stream/stream_ref.h"

namespace vorx {

// Closed streams whose records wait for a tag writer, at most: the oldest
// goes first, and its handle is then unknown. A record is about a hundred
// bytes, so the table stays below half a megabyte of them, however many
// streams a program leaves untagged.
constexpr std::size_t kKeptRecords = 4096;

// The library's streams by handle: the open ones, and the records of the
// closed ones that a tag writer may still ask for. A handle is a key of this
// table, never a pointer, so a 32-bit handle works in any process and an
// unknown one is simply not found. Handles are not reused while the library
// stays loaded (until 2^32 streams have been opened), so a stale handle
// never names a newer stream. Lookups hand out shared ownership: a stream
// released by one thread stays alive for a call that another thread is
// still making on it.
//
// Only add() allocates, and it reports a failure: a stream's entry is made
// whole when it is added, so its close, its record and its release never
// need memory and cannot fail half-way.
//
// Every handle in the table when the process forks belongs to the parent:
// in the child it answers kVorxStreamForked, and its stream is never touched
// again (its lock may be held by a thread that the child does not have, its
// workers do not exist there), nor destroyed.
class StreamTable {
public:
    StreamTable() = default;
    StreamTable(const StreamTable&) = delete;
    StreamTable& operator=(const StreamTable&) = delete;

    // 0 when no handle is free, or no memory.
    [[nodiscard]] StreamHandle add(StreamRef stream);
    // kVorxOk and the open stream; kVorxStreamClosed for a closed stream's
    // record, kVorxUnknownHandle, kVorxStreamForked.
    [[nodiscard]] ResultCode findStream(StreamHandle handle, StreamRef* stream);
    // kVorxOk and the record of a flushed stream, open or closed;
    // kVorxStreamNotFlushed, kVorxUnknownHandle or kVorxStreamForked.
    [[nodiscard]] ResultCode findRecord(StreamHandle handle, StreamRecord* record);
    // The closed stream makes way for its record.
    void keepRecord(StreamHandle handle, const StreamRecord& record);
    // An open stream goes (once it is closed); a record is left alone.
    void remove(StreamHandle handle);
    // A kept record goes, its tag written; an open stream is left alone.
    void forgetRecord(StreamHandle handle);

    // Around a fork(): the table is whole in the child, and what it held
    // belongs to the parent there.
    void lockForFork();
    void unlockInParent();
    void disownInChild();

private:
    struct Entry {
        StreamHandle handle = 0;
        StreamRef stream;            // empty once only the record is kept
        StreamRecord record;
        unsigned process = 0;        // forks seen when it was added
        std::uint64_t kept = 0;      // when its record was kept
    };

    // Under the lock.
    std::size_t position(StreamHandle handle) const;
    Entry* entry(StreamHandle handle);
    [[nodiscard]] bool makeRoomForOneMore();
    void erase(std::size_t at);
    void dropOldestRecords();

    std::mutex mutex_;
    Entry** entries_ = nullptr;      // by handle, ascending
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    std::size_t records_ = 0;        // entries that hold only a record
    std::uint64_t recordsKept_ = 0;
    StreamHandle next_ = 1;
    unsigned process_ = 0;
};

// The one table of the process, built when the library is loaded and never
// destroyed: at the end of the process its streams are abandoned, not
// closed, for their workers are gone or going (and a DLL's detach runs
// after they are).
StreamTable& streamTable();

// What the process must do for the library before its first stream (keep
// it loaded, watch for forks): done when the library is loaded, where it
// can be, and tried again here otherwise. False when it cannot be done
// now; the stream then fails for memory, and the next one tries again. It
// never waits, so a fork child gets an answer whatever another thread of
// its parent was doing.
[[nodiscard]] bool processReady();

}  // namespace vorx

#endif
