#include "platform/library_pin.h"

namespace vorx {

// The library is linked with -z nodelete: dlclose() never unmaps it.
bool keepLibraryLoaded() { return true; }

}  // namespace vorx
