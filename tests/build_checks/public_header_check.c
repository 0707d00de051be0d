/* Compiled, never run: the public header must build in every language mode
 * it promises, with all warnings as errors, and its pointer types must be
 * the types of its declarations (an assignment between them would warn
 * otherwise). Compiling it at all runs the header's layout checks. */
#include "vorx_enc/vorx_enc.h"

int publicHeaderAgreesWithItself(void);

int publicHeaderAgreesWithItself(void) {
    BeVersionFunction version = beVersion;
    BeInitStreamFunction initStream = beInitStream;
    BeEncodeChunkFunction encodeChunk = beEncodeChunk;
    BeDeinitStreamFunction deinitStream = beDeinitStream;
    BeCloseStreamFunction closeStream = beCloseStream;
    BeWriteVBRHeaderFunction writeVbrHeader = beWriteVBRHeader;
    BeWriteInfoTagFunction writeInfoTag = beWriteInfoTag;
    ResultCode ok = kVorxOk;
    return version != 0 && initStream != 0 && encodeChunk != 0 && deinitStream != 0 &&
           closeStream != 0 && writeVbrHeader != 0 && writeInfoTag != 0 && ok == kResultOk;
}
