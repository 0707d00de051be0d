/*
 * Puts wrappers in front of stat(), stat64() and fclose() that run the real function, then report
 * to looked() or closed(). Those decide under one mutex, shared by all threads, whether the armed
 * rename is due. As it follows the real call, the caller still gets the result from before the
 * swap.
 */
#include "name_swap.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using StatFunction = int (*)(const char*, struct stat*);
using CloseFunction = int (*)(std::FILE*);

std::mutex mutex;
bool armed = false;               // under mutex
name_swap::After moment;          // under mutex
int looks = 0;                    // under mutex
std::string from, to;             // under mutex
std::atomic<bool> hasRenamed{false};

// RTLD_NEXT skips this object's own definition, so a wrapper does not find itself and recurse.
template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Runs with the mutex held. A failed rename also uses up the arming, and renamed() stays false.
void renameNow() {
    armed = false;
    hasRenamed = std::rename(from.c_str(), to.c_str()) == 0;
}

void looked(const char* path) {
    std::lock_guard<std::mutex> lock(mutex);
    // Paths are compared as text, so another spelling of the same file does not count.
    if (!armed || moment == name_swap::After::firstClose || path == nullptr || to != path) return;
    // Failed calls count too. With secondLook, the first match makes this 1 and nothing happens;
    // the second makes it 2 and renames.
    ++looks;
    if ((moment == name_swap::After::firstLook && looks == 1) || (moment == name_swap::After::secondLook && looks == 2)) {
        renameNow();
    }
}

void closed() {
    std::lock_guard<std::mutex> lock(mutex);
    if (armed && moment == name_swap::After::firstClose) renameNow();
}

}  // namespace

namespace name_swap {

void renameAfter(After when, const std::string& replacement, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    moment = when;
    looks = 0;
    from = replacement;
    to = name;
    hasRenamed = false;
    armed = true;
}

bool renamed() { return hasRenamed; }

void disarm() {
    std::lock_guard<std::mutex> lock(mutex);
    armed = false;
}

}  // namespace name_swap

// The C library's own names for stat on 64-bit file offsets, and the plain one.
extern "C" int stat(const char* path, struct stat* status) {
    static const StatFunction next = real<StatFunction>("stat");
    const int result = next(path, status);
    looked(path);
    return result;
}

extern "C" int stat64(const char* path, struct stat64* status) {
    using Stat64Function = int (*)(const char*, struct stat64*);
    static const Stat64Function next = real<Stat64Function>("stat64");
    const int result = next(path, status);
    looked(path);
    return result;
}

extern "C" int fclose(std::FILE* file) {
    static const CloseFunction next = real<CloseFunction>("fclose");
    const int result = next(file);
    closed();
    return result;
}
