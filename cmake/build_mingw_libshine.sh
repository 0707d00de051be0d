#!/usr/bin/env bash
# Builds a static libshine for 32-bit Windows from Debian's own source
# package, which Debian builds for Linux only.
#
#   build_mingw_libshine.sh WORK_DIR PREFIX TOOLCHAIN_FILE CFLAGS [SOURCE=VERSION]
#
# The source comes through apt, from deb-src entries made here from the
# machine's own deb entries, in WORK_DIR/apt: the system's apt configuration
# and state are only read, and no mirror is named in the repository. It is
# the given source version (the native libshine-dev's), or else the newest.
# Its C sources are compiled with CMake (cmake/libshine/), as its own build
# would, and installed into PREFIX: lib/libshine.a, include/shine/layer3.h,
# lib/pkgconfig/shine.pc; PREFIX/libshine.source then says which source
# version it was, as SOURCE=VERSION.
set -euo pipefail

work=$1 prefix=$2 toolchain=$3 cflags=$4 package=${5:-libshine-dev}
apt_dir=$work/apt
source_dir=$work/source
build_dir=$work/build
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$apt_dir" "$source_dir" "$build_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" \
  "$apt_dir/cache/archives/partial" "$source_dir"

# One-line entries: "deb [options] uri suite components" gains a deb-src twin.
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] || continue
  sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$list" \
    >"$apt_dir/sources.list.d/$(basename "$list" .list)-src.list"
done
# deb822 stanzas: a stanza whose Types has deb becomes a deb-src one.
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  sed 's/^Types:.*\<deb\>.*$/Types: deb-src/' "$sources" \
    >"$apt_dir/sources.list.d/$(basename "$sources")"
done
: >"$apt_dir/sources.list"

apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
apt-get "${apt_options[@]}" -qq update
(cd "$source_dir" && apt-get "${apt_options[@]}" -qq source "$package")

tree=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$tree" ] || { echo "apt-get source $package unpacked nothing" >&2; exit 1; }
# "shine (3.1.1-2) unstable; urgency=medium": the version unpacked.
built=$(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1=\2/p' "$tree/debian/changelog")
[ -n "$built" ] || { echo "no version in $tree/debian/changelog" >&2; exit 1; }

cmake -S "$here/libshine" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DLIBSHINE_SOURCE_DIR="$tree" -DLIBSHINE_CFLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$build_dir"
cmake --install "$build_dir"
echo "$built" >"$prefix/libshine.source"
