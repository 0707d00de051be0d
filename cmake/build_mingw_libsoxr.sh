#!/usr/bin/env bash
# Builds a static libsoxr for 32-bit Windows from Debian's own source
# package, which Debian builds for Linux only.
#
#   build_mingw_libsoxr.sh WORK_DIR PREFIX TOOLCHAIN_FILE CFLAGS [PACKAGE [SOURCE_TREE]]
#
# The source is the source package PACKAGE ("libsoxr=0.1.3-4", the native
# libsoxr-dev's), or else the newest libsoxr's, fetched as
# debian_source_package.sh says. With SOURCE_TREE, an unpacked libsoxr
# source tree (a changed one, say), that tree is built instead and nothing
# is fetched.
# Its own CMake build makes it, installed into PREFIX: lib/libsoxr.a and
# include/soxr.h. PREFIX/libsoxr.source then says what it was built from,
# and PREFIX/src/libsoxr/ keeps the source package's files, or a tarball of
# SOURCE_TREE, for the corresponding-source archive of the Windows package.
set -euo pipefail

work=$1 prefix=$2 toolchain=$3 cflags=$4 package=${5:-libsoxr-dev} own_tree=${6:-}
build_dir=$work/build
here=$(cd "$(dirname "$0")" && pwd)
source "$here/debian_source_package.sh"

rm -rf "$build_dir"
tree=$(take_library_source "$work" "$prefix/src/libsoxr" "$package" "$own_tree" src/soxr.h)

# note: one engine for every processor: the single-precision SIMD one with
# its own FFT, which is what the native library picks at its high quality on
# x86-64. Without the plain and the double-precision engines there is no
# choice left to the processor or to SOXR_USE_SIMD. No OpenMP (its threads
# would be the library's, not the program's), no FFT from another library,
# no trace on standard error. -mincoming-stack-boundary=2 is what its build
# adds for Windows, where a caller's stack may be aligned to 4 bytes only.
options=(
  -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$cflags"
  -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
  -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DWITH_AVFFT=OFF -DWITH_PFFFT=ON
  -DWITH_CR32S=ON -DWITH_CR32=OFF -DWITH_CR64=OFF -DWITH_CR64S=OFF -DWITH_VR32=OFF
  -DSIMD32_C_FLAGS=-mincoming-stack-boundary=2 -DWITH_DEV_TRACE=OFF
)
cmake -S "$tree" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${options[@]}"
cmake --build "$build_dir"
cmake --install "$build_dir"
source_version "$tree" "$own_tree" >"$prefix/libsoxr.source"
