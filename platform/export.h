#ifndef VORX_PLATFORM_EXPORT_H
#define VORX_PLATFORM_EXPORT_H

// How a shared library marks what it exports, and the calling convention of
// the encoder contract. This is the one place that knows the difference.
#if defined(_WIN32)
#define VORX_EXPORT __declspec(dllexport)
// The contract is cdecl; on 32-bit Windows that also keeps the exported
// names plain (no @N decoration).
#define VORX_CALL __cdecl
#else
#define VORX_EXPORT __attribute__((visibility("default")))
#define VORX_CALL
#endif

#endif
