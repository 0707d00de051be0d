#!/usr/bin/env bash
# Builds a static libshine for 32-bit Windows from Debian's own source
# package, which Debian builds for Linux only.
#
#   build_mingw_libshine.sh WORK_DIR PREFIX TOOLCHAIN_FILE CFLAGS [PACKAGE [SOURCE_TREE]]
#
# The source comes through apt, from deb-src entries made here from the
# machine's own deb entries, in WORK_DIR/apt: the system's apt configuration
# and state are only read, and no mirror is named in the repository. It is
# the source package PACKAGE ("shine=3.1.1-2", the native libshine-dev's),
# or else the newest libshine's. With SOURCE_TREE, an unpacked libshine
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
apt_dir=$work/apt
source_dir=$work/source
build_dir=$work/build
kept_source=$prefix/src/libshine
here=$(cd "$(dirname "$0")" && pwd)

# Puts the source package into source_dir, unpacked, and its files into
# kept_source.
fetch_source_package() {
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"

  # One-line entries: "deb [options] uri suite components" gains a deb-src twin.
  local list sources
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

  local apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
  )
  apt-get "${apt_options[@]}" -qq update
  (cd "$source_dir" && apt-get "${apt_options[@]}" -qq source "$package")
  find "$source_dir" -mindepth 1 -maxdepth 1 -type f -exec cp -t "$kept_source" {} +
}

rm -rf "$source_dir" "$build_dir" "$kept_source"
mkdir -p "$source_dir" "$kept_source"
if [ -n "$own_tree" ]; then
  [ -f "$own_tree/Makefile.am" ] || { echo "$own_tree is no libshine source tree" >&2; exit 1; }
  name=$(basename "$own_tree")
  tar -C "$(dirname "$own_tree")" --exclude=.git -czf "$kept_source/$name.tar.gz" "$name"
  cp -a "$own_tree" "$source_dir/$name"
else
  fetch_source_package
fi

tree=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$tree" ] || { echo "no libshine source tree in $source_dir" >&2; exit 1; }
# "shine (3.1.1-2) unstable; urgency=medium": the version unpacked.
built=""
[ ! -f "$tree/debian/changelog" ] ||
  built=$(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1=\2/p' "$tree/debian/changelog")
[ -n "$built" ] || built="the tree $own_tree"

cmake -S "$here/libshine" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DLIBSHINE_SOURCE_DIR="$tree" -DLIBSHINE_CFLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$build_dir"
cmake --install "$build_dir"
echo "$built" >"$prefix/libshine.source"
