#ifndef VORX_FAKE_PROCESS_PROBE_H
#define VORX_FAKE_PROCESS_PROBE_H

#include <string>

namespace fake_encoder {

// How many of this process's descriptors refer to the file, or -1 where the
// system does not tell.
int openDescriptorsOn(const std::string& fileName);

// The file's size on disk, or -1 if it cannot be read.
long long fileSizeOnDisk(const std::string& fileName);

// Bytes that the program's standard output holds unwritten in its buffer,
// or -1 where the C library does not tell.
long long pendingStandardOutput();

}  // namespace fake_encoder

#endif
