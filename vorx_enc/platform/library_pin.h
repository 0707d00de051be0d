#ifndef VORX_ENC_LIBRARY_PIN_H
#define VORX_ENC_LIBRARY_PIN_H

namespace vorx {

// The library stays mapped until the process ends, whatever unloads it:
// its workers may still run when a program unloads it with a stream open.
// False when that cannot be promised. Asked once, before the first stream.
// One source per platform.
[[nodiscard]] bool keepLibraryLoaded();

}  // namespace vorx

#endif
