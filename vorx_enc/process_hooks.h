#ifndef VORX_ENC_PROCESS_HOOKS_H
#define VORX_ENC_PROCESS_HOOKS_H

// What the library asks of the process that loaded it, once, before its
// first stream. One source per platform: posix/, windows/.
namespace vorx {

// The library stays mapped until the process ends, whatever unloads it:
// its workers may still run when a program unloads it with a stream open.
// False when that cannot be promised.
bool keepLibraryLoaded();

// The three run around every fork() of the process, where there is one:
// before it in the forking thread, after it in the parent and in the child.
// False when they could not be registered.
bool watchForks(void (*prepare)(), void (*inParent)(), void (*inChild)());

}  // namespace vorx

#endif
