#!/usr/bin/env bash
# Builds a static libshine for i686-w64-mingw32 from Debian's own source
# package, which Debian builds for Linux only.
#
#   build_mingw_libshine.sh WORK_DIR PREFIX HOST CFLAGS
#
# The source comes through apt, from deb-src entries made here from the
# machine's own deb entries, in WORK_DIR/apt: the system's apt configuration
# and state are only read, and no mirror is named in the repository.
# libshine's autotools build works in its own tree only, so it is built
# there, then installed into PREFIX: lib/libshine.a, include/shine/layer3.h and
# lib/pkgconfig/shine.pc.
set -euo pipefail

work=$1 prefix=$2 host=$3 cflags=$4
apt_dir=$work/apt
source_dir=$work/source

rm -rf "$apt_dir" "$source_dir"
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
# The source of the libshine the native build uses, where one is installed,
# so both builds encode with the same code.
package=libshine-dev
installed=$(dpkg-query -W -f='${source:Package}=${source:Version}' libshine-dev 2>/dev/null || true)
[ -z "$installed" ] || package=$installed
(cd "$source_dir" && apt-get "${apt_options[@]}" -qq source "$package")

tree=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$tree" ] || { echo "apt-get source $package unpacked nothing" >&2; exit 1; }

cd "$tree"
[ -x configure ] || autoreconf -fi
./configure --host="$host" --prefix="$prefix" --enable-static --disable-shared \
  CFLAGS="$cflags"
# The library, its header and its pkg-config file; not the sample program.
make -j"$(nproc)" libshine.la
make install-libLTLIBRARIES install-libshine_laHEADERS install-pkgconfigDATA
