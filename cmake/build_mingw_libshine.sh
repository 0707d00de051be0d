#!/usr/bin/env bash
# Builds a static libshine for i686-w64-mingw32 from Debian's own source
# package, which Debian builds for Linux only.
#
#   build_mingw_libshine.sh WORK_DIR PREFIX HOST CFLAGS [SOURCE_TREE]
#
# The source comes through apt, from deb-src entries made here from the
# machine's own deb entries, in WORK_DIR/apt: the system's apt configuration
# and state are only read, and no mirror is named in the repository. With
# SOURCE_TREE, an unpacked libshine source tree (a changed one, say), that
# tree is built instead and nothing is fetched.
# libshine's autotools build works in its own tree only, so it is built
# there, then installed into PREFIX: lib/libshine.a, include/shine/layer3.h and
# lib/pkgconfig/shine.pc. What it was built from is kept in
# PREFIX/src/libshine/ (the source package's files, or a tarball of
# SOURCE_TREE) for the corresponding-source archive of the Windows package.
set -euo pipefail

work=$1 prefix=$2 host=$3 cflags=$4 own_tree=${5:-}
apt_dir=$work/apt
source_dir=$work/source
kept_source=$prefix/src/libshine

# Puts the source package of the libshine that the native build uses (where
# one is installed, so that both builds encode with the same code) into
# source_dir, unpacked, and its files into kept_source.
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
  local package=libshine-dev installed
  installed=$(dpkg-query -W -f='${source:Package}=${source:Version}' libshine-dev 2>/dev/null || true)
  [ -z "$installed" ] || package=$installed
  (cd "$source_dir" && apt-get "${apt_options[@]}" -qq source "$package")
  find "$source_dir" -mindepth 1 -maxdepth 1 -type f -exec cp -t "$kept_source" {} +
}

rm -rf "$source_dir" "$kept_source"
mkdir -p "$source_dir" "$kept_source"
if [ -n "$own_tree" ]; then
  [ -f "$own_tree/configure.ac" ] || { echo "$own_tree is no libshine source tree" >&2; exit 1; }
  name=$(basename "$own_tree")
  tar -C "$(dirname "$own_tree")" --exclude=.git -czf "$kept_source/$name.tar.gz" "$name"
  cp -a "$own_tree" "$source_dir/$name"
else
  fetch_source_package
fi

tree=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$tree" ] || { echo "no libshine source tree in $source_dir" >&2; exit 1; }

cd "$tree"
[ -x configure ] || autoreconf -fi
./configure --host="$host" --prefix="$prefix" --enable-static --disable-shared \
  CFLAGS="$cflags"
# The library, its header and its pkg-config file; not the sample program.
make -j"$(nproc)" libshine.la
make install-libLTLIBRARIES install-libshine_laHEADERS install-pkgconfigDATA
