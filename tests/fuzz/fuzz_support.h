#ifndef VORX_FUZZ_SUPPORT_H
#define VORX_FUZZ_SUPPORT_H

#include <string>

#include "vorx_enc/vorx_enc.h"

// What the fuzz targets share: a finding ends the run at once, with the
// call and what it did wrong, so that libFuzzer keeps the input.
namespace fuzz_support {

[[noreturn]] void fail(const char* call, const char* what);

// One scratch file per process, in a directory of its own.
const char* filePath();
void writeFile(const std::string& bytes);
std::string readFile();

}  // namespace fuzz_support

#endif
