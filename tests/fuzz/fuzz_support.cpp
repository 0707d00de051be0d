/*
 * Gives the fuzz targets a way to end the run with a message and a scratch file to hand to the
 * library. Path, write and read all go through one directory object, made on first use, so they
 * mean the same file throughout the process. Trouble with creating or writing it ends the run
 * through fail too.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "whole_file.h"

namespace fuzz_support {

void fail(const char* call, const char* what) {
    std::fprintf(stderr, "\n==vorx fuzz== %s %s\n", call, what);
    std::fflush(stderr);
    std::abort();
}

namespace {

struct ScratchDirectory {
    std::string directory;
    std::string file;

    ScratchDirectory() {
        // Memory-backed where there is one: the targets write a file per call.
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vorx_fuzz_XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp", "found no scratch directory");
        directory = pattern;
        file = directory + "/take.wav.mp3";
    }
    ~ScratchDirectory() {
        // The file goes first, because rmdir removes only an empty directory.
        std::remove(file.c_str());
        rmdir(directory.c_str());
    }
};

ScratchDirectory& scratch() {
    static ScratchDirectory directory;
    return directory;
}

}  // namespace

const char* filePath() { return scratch().file.c_str(); }

void writeFile(const std::string& bytes) {
    if (!writeWholeFile(filePath(), bytes)) fail("writeFile", "could not write the scratch file");
}

std::string readFile() { return readWholeFile(filePath()); }

}  // namespace fuzz_support
