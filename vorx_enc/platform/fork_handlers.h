#ifndef VORX_ENC_FORK_HANDLERS_H
#define VORX_ENC_FORK_HANDLERS_H

namespace vorx {

// Registers three functions to run around every fork() of the process,
// where there is one: before it in the forking thread, after it in the
// parent and in the child. False when they could not be registered. One
// source per platform.
[[nodiscard]] bool registerForkHandlers(void (*prepare)(), void (*inParent)(), void (*inChild)());

}  // namespace vorx

#endif
