#ifndef VORX_FAKE_PLAN_H
#define VORX_FAKE_PLAN_H

// What the test double does on each call, read from a text file of
// key=value lines whose name is in VORX_FAKE_PLAN. The tests parse their own
// plans with the same code to work out what the program must produce.
//
// Keys (numbers in decimal; k counts beEncodeChunk calls from 1):
//   samplesPerChunk, outputBufferSize, handle    what beInitStream hands out
//   initResult, encodeResult.k, deinitResult      result codes (default 0)
//   chunkBytes, chunkBytes.k, flushBytes          bytes produced per call
//   libraryMajor, libraryMinor, engineMajor, engineMinor, day, month, year,
//   homepage                                      the version record
//   versionRecord=untouched                       beVersion writes nothing
//   log                                           file that every call is appended to
//   samplesFile                                   file that every chunk's samples are appended to,
//                                                 as the 16-bit values the library was given
//   cutFile, cutAtChunk, cutTo                    at that beEncodeChunk call, cut the file
//                                                 to that many bytes (another program's doing)

#include <cstdint>
#include <map>
#include <string>

#include "vorx_enc/vorx_enc.h"

namespace fake_encoder {

constexpr const char* kPlanVariable = "VORX_FAKE_PLAN";

struct FakePlan {
    std::uint32_t samplesPerChunk = 1152;
    std::uint32_t outputBufferSize = 4096;
    StreamHandle handle = 0x5eed;

    ResultCode initResult = 0;
    ResultCode deinitResult = 0;
    std::map<std::uint32_t, ResultCode> encodeResults;

    std::uint32_t chunkBytes = 0;
    std::map<std::uint32_t, std::uint32_t> chunkBytesAt;
    std::uint32_t flushBytes = 0;

    bool versionUntouched = false;
    std::uint8_t libraryMajor = 1;
    std::uint8_t libraryMinor = 2;
    std::uint8_t engineMajor = 3;
    std::uint8_t engineMinor = 4;
    std::uint8_t day = 5;
    std::uint8_t month = 6;
    std::uint16_t year = 2007;
    std::string homepage = "fake.invalid";

    std::string logPath;
    std::string samplesFile;
    std::string cutFile;
    std::uint32_t cutAtChunk = 0;
    std::uint64_t cutTo = 0;

    // An unknown key or a bad number; empty when the plan is sound.
    std::string error;

    ResultCode encodeResultFor(std::uint32_t call) const;
    std::uint32_t chunkBytesFor(std::uint32_t call) const;
};

FakePlan parsePlan(const std::string& text);

// The plan named by VORX_FAKE_PLAN, read once; the defaults without one.
const FakePlan& activePlan();

}  // namespace fake_encoder

#endif
