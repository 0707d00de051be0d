#ifndef VORX_ENC_FILE_ON_DISK_H
#define VORX_ENC_FILE_ON_DISK_H

#include <cstdio>

#include "vorx_enc/vorx_enc.h"

namespace vorx {

enum class FileAccess { read, readWrite };

// How long the opens of one tag writer's call may wait, in all, for a file
// that another program holds. Right after a program closes its output a
// search indexer, an antivirus or a file manager's preview may open it for
// a moment without sharing it for writing; Windows then refuses every open
// with a sharing violation until they are done.
constexpr unsigned kBusyFileWaitMilliseconds = 2000;

struct BusyFileWait {
    unsigned millisecondsLeft = kBusyFileWaitMilliseconds;
};

// Opens the file that `name` leads to ("rb", or "r+b" for readWrite) only
// when it is a file on a disk. It is checked once opened, on what was
// opened, so that nothing put in the name's place after any look at the
// name can make the open wait (a FIFO for its other end) or hand out
// something else: a FIFO, a socket, a device or a directory answers
// kVorxNotAFileOnDisk. A device that the name itself shows is not opened
// at all, since opening one may act on it. Otherwise kVorxOk and *file;
// kVorxOutOfMemory when the C library had no memory for the stream (the
// file may be fine); kVorxFileUnreadable, or kVorxFileWriteFailed for
// readWrite, when it cannot be opened. On Windows the UTF-8 name goes to the
// wide functions as UTF-16, in its \\?\ form when it is MAX_PATH long or
// longer, and an open refused with a sharing violation, and for no other
// reason, is tried again while *wait has time left. One source per
// platform (posix/, windows/).
[[nodiscard]] ResultCode openFileOnDisk(const char* name, FileAccess access, BusyFileWait* wait, std::FILE** file);

}  // namespace vorx

#endif
