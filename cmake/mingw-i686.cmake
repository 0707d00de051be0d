# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686,
# binutils-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# note: the posix thread model, because the encoder library uses std::thread
# and std::mutex, which Debian's default (win32 model) compiler lacks.
# winpthread is linked statically (cmake/static_runtime.cmake), so the images
# still import only Windows' own DLLs.
set(VORX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VORX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORX_MINGW_PREFIX}-windres)

# SSE2 arithmetic instead of the x87 unit, which rounds through 80-bit
# registers: libshine built for x87 encodes other bytes than the same source
# on x86-64. Every processor that runs a current Windows has SSE2.
set(VORX_MINGW_MATH_FLAGS "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "${VORX_MINGW_MATH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VORX_MINGW_MATH_FLAGS}")

# Libraries we build for the target ourselves (libshine: cmake/mingw_libshine.cmake)
# are installed here, inside the build tree. note: the compiler checks read
# this file again from their own scratch trees; the environment below is the
# process's, so they leave it as the build set it.
get_property(vorx_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT vorx_in_try_compile)
  set(VORX_MINGW_DEPS_DIR ${CMAKE_BINARY_DIR}/mingw-deps)
endif()

# Headers and libraries come from the MinGW sysroot and our own target
# libraries only; programs (the build's own tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VORX_MINGW_PREFIX} ${VORX_MINGW_DEPS_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would otherwise offer the host's own (x86-64 ELF) libraries; it
# may only look at the target's: Debian installs no .pc files in the sysroot,
# so what it finds is ours.
if(NOT vorx_in_try_compile)
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/${VORX_MINGW_PREFIX}/lib/pkgconfig:${VORX_MINGW_DEPS_DIR}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
