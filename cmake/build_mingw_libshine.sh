#!/usr/bin/env bash
# Builds a static libshine for 32-bit Windows from Debian's own source
# package, which Debian builds for Linux only.
#
#   build_mingw_libshine.sh WORK_DIR PREFIX TOOLCHAIN_FILE CFLAGS [PACKAGE [SOURCE_TREE]]
#
# The source is the source package PACKAGE ("shine=3.1.1-2", the native
# libshine-dev's), or else the newest libshine's, fetched as
# debian_source_package.sh says. With SOURCE_TREE, an unpacked libshine
# source tree (a changed one, say), that tree is built instead and nothing
# is fetched.
# Its C sources are compiled with CMake (cmake/libshine/), as its own build
# compiles them, and installed into PREFIX: lib/libshine.a,
# include/shine/layer3.h and lib/pkgconfig/shine.pc. PREFIX/libshine.source
# then says what it was built from ("shine=3.1.1-2", from the tree's
# debian/changelog, or the tree's path), and PREFIX/src/libshine/ keeps the
# source package's files, or a tarball of SOURCE_TREE, for the
# corresponding-source archive of the Windows package.
set -euo pipefail

work=$1 prefix=$2 toolchain=$3 cflags=$4 package=${5:-libshine-dev} own_tree=${6:-}
build_dir=$work/build
here=$(cd "$(dirname "$0")" && pwd)
source "$here/debian_source_package.sh"

rm -rf "$build_dir"
tree=$(take_library_source "$work" "$prefix/src/libshine" "$package" "$own_tree" Makefile.am)
cmake -S "$here/libshine" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DLIBSHINE_SOURCE_DIR="$tree" -DLIBSHINE_CFLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$build_dir"
cmake --install "$build_dir"
source_version "$tree" "$own_tree" >"$prefix/libshine.source"
