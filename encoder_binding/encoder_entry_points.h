#ifndef VORX_ENCODER_ENTRY_POINTS_H
#define VORX_ENCODER_ENTRY_POINTS_H

#include "vorx_enc/vorx_enc.h"

// One slot per entry point, each named like the symbol it holds. Every call
// into the library goes through this table; an empty slot is null.
struct EncoderEntryPoints {
#define VORX_DECLARE_SLOT(name, required) decltype(&::name) name;
    VORX_ENC_ENTRY_POINTS(VORX_DECLARE_SLOT)
#undef VORX_DECLARE_SLOT
};

// Filled once by bindEncoderLibrary, read by every later stage.
extern EncoderEntryPoints encoderEntryPoints;

// Loads vorx_enc.dll from the platform's search path or else from
// ..\..\output\, and fills the table. On failure its message is printed.
bool bindEncoderLibrary();

#endif
