#include "stream_table.h"

#include <utility>

namespace vorx {

StreamHandle StreamTable::add(std::shared_ptr<EncoderStream> stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    // 0 is never a handle, so that a zeroed variable names no stream.
    for (std::uint64_t tries = 0; tries <= 0xFFFFFFFFULL; ++tries) {
        const StreamHandle handle = next_++;
        if (next_ == 0) next_ = 1;
        if (handle != 0 && streams_.count(handle) == 0) {
            streams_.emplace(handle, std::move(stream));
            return handle;
        }
    }
    return 0;
}

std::shared_ptr<EncoderStream> StreamTable::find(StreamHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = streams_.find(handle);
    return found == streams_.end() ? nullptr : found->second;
}

void StreamTable::remove(StreamHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    streams_.erase(handle);
}

StreamTable& streamTable() {
    static StreamTable table;
    return table;
}

}  // namespace vorx
