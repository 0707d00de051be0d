#!/usr/bin/env bash
# Installs the build into a fresh prefix and builds programs of someone
# else's against it, the two ways the library's reference describes, each
# as C and as C++ with warnings as errors:
#   - through find_package(vorx_enc CONFIG), linking vorx_enc::vorx_enc;
#   - through pkg-config, for the include path alone, loading vorx_enc.so
#     at run time by its bare name, found through the program's run path;
# and once more through pkg-config --libs, linking.
# Each encodes a short WAV; its MP3 must be the installed vorx_demo's, byte
# for byte.
#
# The prefix is moved after the install, as a whole: both packages must find
# it where it is.
#
#   outside_project.sh BUILD_DIR CONFIG MAKE_TONE_WAV LIBDIR DOC_DIR
#
# LIBDIR and DOC_DIR are the install's library and document directories,
# relative to the prefix.
set -euo pipefail

build_dir=$1 config=$2 make_tone_wav=$3 libdir_in_prefix=$4 doc_dir=$5
here=$(cd "$(dirname "$0")" && pwd)

source "$here/scratch.sh"
prefix=$work/prefix

# Shows a command, then runs it.
run() {
  echo "+ $*" >&2
  "$@"
}

cmake --install "$build_dir" --config "$config" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$prefix"
mkdir "$work/run"
"$make_tone_wav" "$work/run/take.wav" 1.5
(cd "$work/run" && env -u LD_LIBRARY_PATH "$prefix/bin/vorx_demo" take.wav >/dev/null) ||
  fail "the installed vorx_demo failed"
expected=$work/run/take.wav.mp3
example=$prefix/$doc_dir/examples/encode_wav.c

# Runs one outside program on the WAV and compares its MP3.
check_program() {
  local program=$1 name
  name=$(basename "$program")
  (cd "$work/run" && env -u LD_LIBRARY_PATH "$program" take.wav "$name.mp3") || fail "$name failed"
  cmp "$work/run/$name.mp3" "$expected" || fail "$name wrote another MP3 than vorx_demo"
  echo "$name: $(stat -c %s "$work/run/$name.mp3") bytes, the same as vorx_demo's"
}

echo "== find_package(vorx_enc CONFIG), linking vorx_enc::vorx_enc"
run cmake -S "$here/outside_project" -B "$work/cmake_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLE="$example" >"$work/configure.log" || { cat "$work/configure.log"; fail "configure"; }
run cmake --build "$work/cmake_build" >"$work/build.log" || { cat "$work/build.log"; fail "build"; }
for program in linked_c linked_cxx; do
  check_program "$work/cmake_build/$program"
done

echo "== pkg-config, loading the library at run time"
export PKG_CONFIG_PATH=$prefix/$libdir_in_prefix/pkgconfig
echo "pkg-config --cflags --libs vorx_enc: $(pkg-config --cflags --libs vorx_enc)"
cflags=$(pkg-config --cflags vorx_enc)
libdir=$(pkg-config --variable=libdir vorx_enc)
[ "$(realpath "$libdir")" = "$(realpath "$prefix/$libdir_in_prefix")" ] ||
  fail "pkg-config's libdir is $libdir, not the moved prefix's"
warnings=(-Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror)
# shellcheck disable=SC2086
run cc -std=c99 "${warnings[@]}" $cflags "$example" -o "$work/loaded_c" -ldl -Wl,-rpath,"$libdir"
# shellcheck disable=SC2086
run c++ -std=c++11 "${warnings[@]}" $cflags -x c++ "$example" -x none -o "$work/loaded_cxx" -ldl \
  -Wl,-rpath,"$libdir"
for program in loaded_c loaded_cxx; do
  readelf -d "$work/$program" | grep -q 'vorx_enc.so' && fail "$program links vorx_enc.so instead of loading it"
  check_program "$work/$program"
done

echo "== pkg-config, linking"
# shellcheck disable=SC2086
run cc -std=c99 "${warnings[@]}" -DENCODE_WAV_LINKED "$example" -o "$work/pkg_config_linked_c" \
  $(pkg-config --cflags --libs vorx_enc) -Wl,-rpath,"$libdir"
check_program "$work/pkg_config_linked_c"
