#include "platform/fork_handlers.h"

namespace vorx {

// Windows has no fork().
bool registerForkHandlers(void (*)(), void (*)(), void (*)()) { return true; }

}  // namespace vorx
