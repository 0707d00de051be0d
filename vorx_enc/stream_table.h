#ifndef VORX_ENC_STREAM_TABLE_H
#define VORX_ENC_STREAM_TABLE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "vorx_enc/vorx_enc.h"
#include "encoder_stream.h"
#include "stream_record.h"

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
// Every handle in the table when the process forks belongs to the parent:
// in the child it answers kVorxStreamForked, and its stream is never touched
// again (its lock may be held by a thread that the child does not have, its
// workers do not exist there), nor destroyed.
class StreamTable {
public:
    // Registers the fork handlers of the one table; throws std::bad_alloc
    // when they cannot be.
    StreamTable();

    // 0 when no handle is free.
    StreamHandle add(std::shared_ptr<EncoderStream> stream);
    // kVorxOk and the open stream; kVorxStreamClosed for a closed stream's
    // record, kVorxUnknownHandle, kVorxStreamForked.
    ResultCode findStream(StreamHandle handle, std::shared_ptr<EncoderStream>* stream);
    // kVorxOk and the record of a flushed stream, open or closed;
    // kVorxStreamNotFlushed, kVorxUnknownHandle or kVorxStreamForked.
    ResultCode findRecord(StreamHandle handle, StreamRecord* record);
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
        std::shared_ptr<EncoderStream> stream;  // null once only the record is kept
        StreamRecord record;
        unsigned process = 0;                   // forks seen when it was added
        std::uint64_t kept = 0;                 // when its record was kept
    };

    Entry* entry(StreamHandle handle);
    void dropOldestRecords();

    std::mutex mutex_;
    std::map<StreamHandle, Entry> entries_;
    std::map<std::uint64_t, StreamHandle> records_;  // by age, oldest first
    std::uint64_t recordsKept_ = 0;
    StreamHandle next_ = 1;
    unsigned process_ = 0;
};

// The one table of the process. It is never destroyed: at the end of the
// process its streams are abandoned, not closed, for their workers are gone
// or going (and a DLL's detach runs after they are).
StreamTable& streamTable();

}  // namespace vorx

#endif
