#!/usr/bin/env bash
# The install as a Debian package would make it: the project configured for
# the prefix /usr, the program and the library built, and installed under a
# staging root (DESTDIR). The library must land in /usr/lib/<multiarch>/,
# the program's run path must lead there from /usr/bin, the installed
# program must convert a WAV from the staging root with nothing else to find
# its library by, and the pkg-config file must name the staged library.
#
#   system_prefix_install.sh SOURCE_DIR MAKE_TONE_WAV
#
# Ends with 77 (skipped) where the system has no Debian multiarch.
set -euo pipefail

source_dir=$1 make_tone_wav=$2
source "$(dirname "$0")/scratch.sh"

[ -e /etc/debian_version ] || { echo "not Debian"; exit 77; }
multiarch=$(cc -print-multiarch 2>/dev/null || true)
[ -n "$multiarch" ] || { echo "no multiarch directory here"; exit 77; }

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF >"$work/configure.log" || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$work/build" --parallel 4 --target vorx_demo vorx_enc >"$work/build.log" || { cat "$work/build.log"; fail "build"; }
root=$work/root
DESTDIR=$root cmake --install "$work/build" >/dev/null

library=usr/lib/$multiarch/vorx_enc.so
[ -f "$root/$library" ] || fail "no /$library; the libraries installed: $(cd "$root" && find . -name '*.so')"
echo "library: /$library"

runpath=$(readelf -d "$root/usr/bin/vorx_demo" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
echo "run path of /usr/bin/vorx_demo: $runpath"
[ "$runpath" = "\$ORIGIN:\$ORIGIN/../lib/$multiarch" ] || fail "the run path does not lead to /usr/lib/$multiarch"

mkdir -p "$work/a/b/run"
"$make_tone_wav" "$work/a/b/run/take.wav" 0.5
(cd "$work/a/b/run" && env -u LD_LIBRARY_PATH "$root/usr/bin/vorx_demo" take.wav >/dev/null) ||
  fail "the staged program could not convert"
[ -s "$work/a/b/run/take.wav.mp3" ] || fail "no take.wav.mp3"

pc_file=$root/usr/lib/$multiarch/pkgconfig/vorx_enc.pc
[ -f "$pc_file" ] || fail "no pkg-config file in /usr/lib/$multiarch/pkgconfig"
named=$(PKG_CONFIG_PATH=$(dirname "$pc_file") PKG_CONFIG_SYSROOT_DIR= pkg-config --variable=library vorx_enc)
echo "pkg-config --variable=library: $named"
[ "$(realpath "$named")" = "$(realpath "$root/$library")" ] || fail "the pkg-config file names another library"
[ -f "$root/usr/lib/$multiarch/cmake/vorx_enc/vorx_enc-config.cmake" ] ||
  fail "no CMake package in /usr/lib/$multiarch/cmake"
