#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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
        if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp", "found no scratch directory");
        directory = pattern;
        file = directory + "/take.wav.mp3";
    }
    ~ScratchDirectory() {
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
    std::ofstream file(filePath(), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) fail("writeFile", "could not write the scratch file");
}

std::string readFile() {
    std::ifstream file(filePath(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace fuzz_support
