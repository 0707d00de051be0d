# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686,
# binutils-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VORX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VORX_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VORX_MINGW_PREFIX}-g++)

# Headers and libraries come from the MinGW sysroot only; programs (the
# build's own tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VORX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would otherwise offer the host's own (x86-64 ELF) libraries;
# it may only look inside the sysroot, where Debian installs no .pc files, so
# a lookup there fails and the build says what it leaves out.
set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_FIND_ROOT_PATH}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
