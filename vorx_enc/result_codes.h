#ifndef VORX_ENC_RESULT_CODES_H
#define VORX_ENC_RESULT_CODES_H

#include "encoder_contract.h"

// The failure codes of vorx_enc, as its calls return them. The values are
// fixed: the program prints them, so a user's report names one of these.
enum VorxEncResult : ResultCode {
    // The call did what it was asked.
    kVorxOk = kResultOk,

    // beInitStream: the record's first field is not 256, so it is not a
    // settings record of the layout that this library reads.
    kVorxBadRecordFormat = 1,
    // beInitStream: the record's recordSize is not 331.
    kVorxBadRecordSize = 2,
    // beInitStream: the sample rate is not one of MPEG-1's 32000, 44100 or
    // 48000 Hz.
    kVorxUnsupportedSampleRate = 3,
    // beInitStream: the mode is not 0 (stereo), 1 (joint stereo), 2 (dual
    // channel) or 3 (mono).
    kVorxUnsupportedMode = 4,
    // beInitStream: the bitrate is not one of MPEG-1 Layer III's, 32 to 320
    // kbit/s.
    kVorxUnsupportedBitrate = 5,
    // beInitStream: the MPEG version is not 1.
    kVorxUnsupportedMpegVersion = 6,
    // beInitStream: each value is valid on its own, but the engine writes
    // broken frames for this mix of rate, bitrate and mode.
    kVorxUnsupportedCombination = 7,

    // A pointer argument that must not be null is null.
    kVorxNullArgument = 8,
    // The handle names no stream of this library: never opened, or already
    // released.
    kVorxUnknownHandle = 9,
    // beEncodeChunk: the sample count is 0 or above samplesPerChunk.
    kVorxBadSampleCount = 10,
    // beEncodeChunk or beDeinitStream on a stream that is already flushed.
    kVorxStreamFlushed = 11,
    // beEncodeChunk or beDeinitStream on a closed stream, or beCloseStream
    // a second time.
    kVorxStreamClosed = 12,
    // beWriteInfoTag on a stream that was never flushed.
    kVorxStreamNotFlushed = 13,
    // The engine or the library could not get the memory it needs.
    kVorxOutOfMemory = 14,
    // The engine produced bytes that are not the frames it was asked for.
    // The stream is left unusable; nothing broken was handed out.
    kVorxEngineFault = 15,

    // A tag writer could not open or read the named file.
    kVorxFileUnreadable = 16,
    // A tag writer found a file that does not begin with a reserved Info
    // frame of this library; the file is left as it was.
    kVorxNotOurStream = 17,
    // beWriteInfoTag found another stream in the file than the one the
    // handle encoded; the file is left as it was.
    kVorxFileMismatch = 18,
    // A tag writer could not write the completed Info frame back.
    kVorxFileWriteFailed = 19,
    // A tag writer was given the name of a FIFO, a device or a directory.
    // It does not open it: that could wait for ever, or act on the device.
    kVorxNotAFileOnDisk = 20,
    // The stream was opened before a fork() and belongs to the parent; in
    // the child every call on it returns this code.
    kVorxStreamForked = 21,
};

#endif
