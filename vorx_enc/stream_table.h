#ifndef VORX_ENC_STREAM_TABLE_H
#define VORX_ENC_STREAM_TABLE_H

#include <map>
#include <memory>
#include <mutex>

#include "vorx_enc/vorx_enc.h"
#include "encoder_stream.h"

namespace vorx {

// The library's open streams by handle. A handle is a key of this table,
// never a pointer, so a 32-bit handle works in any process and an unknown
// one is simply not found. Handles are not reused while the library stays
// loaded (until 2^32 streams have been opened), so a stale handle never
// names a newer stream. Lookups hand out shared ownership: a stream
// released by one thread stays alive for a call that another thread is
// still making on it.
class StreamTable {
public:
    // 0 when no handle is free.
    StreamHandle add(std::shared_ptr<EncoderStream> stream);
    std::shared_ptr<EncoderStream> find(StreamHandle handle);
    void remove(StreamHandle handle);

private:
    std::mutex mutex_;
    std::map<StreamHandle, std::shared_ptr<EncoderStream>> streams_;
    StreamHandle next_ = 1;
};

// The one table of the process.
StreamTable& streamTable();

}  // namespace vorx

#endif
