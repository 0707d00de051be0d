#ifndef VORX_ENC_READ_SETTINGS_H
#define VORX_ENC_READ_SETTINGS_H

#include "vorx_enc/vorx_enc.h"
#include "mpeg/mpeg_frame.h"

namespace vorx {

// Reads the fields of the settings record that this library gives a meaning
// to; on kVorxOk *format holds a stream that the engine encodes correctly.
[[nodiscard]] ResultCode readSettings(const StreamSettings& settings, StreamFormat* format);

}  // namespace vorx

#endif
