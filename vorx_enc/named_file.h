#ifndef VORX_ENC_NAMED_FILE_H
#define VORX_ENC_NAMED_FILE_H

#include <cstdio>

namespace vorx {

// How long the opens of one tag writer's call may wait, in all, for a file
// that another program holds. Right after a program closes its output a
// search indexer, an antivirus or a file manager's preview may open it for
// a moment without sharing it for writing; Windows then refuses every open
// with a sharing violation until they are done.
constexpr unsigned kBusyFileWaitMilliseconds = 2000;

struct BusyFileWait {
    unsigned millisecondsLeft = kBusyFileWaitMilliseconds;
};

// std::fopen for the UTF-8 name that the program passed. On Windows the
// name goes to the wide open as UTF-16, in its \\?\ form when it is
// MAX_PATH long or longer, and an open refused with a sharing violation,
// and for no other reason, is tried again while *wait has time left. One
// source per platform.
std::FILE* openNamedFile(const char* name, const char* mode, BusyFileWait* wait);

}  // namespace vorx

#endif
