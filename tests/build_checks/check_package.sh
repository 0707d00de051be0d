#!/usr/bin/env bash
# Makes the build's packages with CPack in a scratch directory and opens
# them:
#   - the zip holds exactly the given files, and the documents, the header
#     and the example as they are in the source tree, in CR LF line ends,
#     with a README of its own; every link in them leads into the zip;
#   - the corresponding-source zip holds libshine's source package and this
#     project's source with the MinGW libshine recipe;
#   - a C program (the worked example, linked) builds against the zip's
#     header and import library, and again against an import library made
#     from its .def file, and each, run under the emulator with the zip's
#     vorx_enc.dll, writes the MP3 that the zip's vorx_demo.exe writes.
#
#   check_package.sh BUILD_DIR VERSION CC DLLTOOL PYTHON FILE...
#
# FILE... are the paths inside the zip.
set -euo pipefail

build_dir=$1 version=$2 cc=$3 dlltool=$4 python=$5
shift 5
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
emulator=$source_dir/tests/emulator/run_windows_program.py
zip_name=vorx_demo-$version-win32.zip
source_zip_name=vorx_demo-$version-win32-source.zip

source "$(dirname "$0")/scratch.sh"

cpack --config "$build_dir/CPackConfig.cmake" -B "$work" >/dev/null
for made in "$zip_name" "$source_zip_name"; do
  [ -f "$work/$made" ] || { ls "$work" >&2; fail "cpack made no $made"; }
done

listing=$(cd "$work" && cmake -E tar tf "$zip_name" | grep -v '/$' | sort)
echo "$zip_name:"
printf '  %s\n' $listing
expected=$(printf '%s\n' "$@" | sort)
[ "$listing" = "$expected" ] || fail "want exactly: $(echo $expected)"

unpacked=$work/unpacked
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "../$zip_name")
# The zip's text is the source tree's in CR LF line ends (its README is its
# own), and its links lead to what the zip holds.
for file in LICENSE THIRD_PARTY_NOTICES.txt docs/vorx_enc.md docs/files_and_failures.md docs/windows.md \
    docs/benchmarks.md bench/RESULTS.md include/vorx_enc/vorx_enc.h examples/encode_wav.c; do
  cmp <(tr -d '\r' < "$unpacked/$file") <(tr -d '\r' < "$source_dir/$file") || fail "$file differs from the source's"
done
"$python" "$(dirname "$0")/check_zip_texts.py" "$unpacked" || fail "the zip's text files"

# The corresponding source: the libraries' source packages, and ours with
# the recipes, the build's own files and the licence.
source_listing=$(cd "$work" && cmake -E tar tf "$source_zip_name" | grep -v '/$' | sort)
echo "$source_zip_name: $(echo "$source_listing" | wc -l) files, among them:"
for wanted in 'libshine/.*\.dsc' 'libshine/.*\.orig\.tar\..*' 'libshine/.*\.debian\.tar\..*' \
    'libsoxr/.*\.dsc' 'libsoxr/.*\.orig\.tar\..*' 'libsoxr/.*\.debian\.tar\..*' \
    source/LICENSE source/THIRD_PARTY_NOTICES.txt source/CMakePresets.json source/cmake/build_mingw_libshine.sh \
    source/cmake/build_mingw_libsoxr.sh source/cmake/debian_source_package.sh source/cmake/mingw_source_package.cmake \
    source/cmake/mingw_libshine.cmake source/cmake/libsoxr.cmake source/vorx_enc/entry_points.cpp \
    source/include/vorx_enc/vorx_enc.h; do
  found=$(echo "$source_listing" | grep -x "$wanted" || true)
  [ -n "$found" ] || fail "$source_zip_name lacks $wanted"
  printf '  %s\n' $found
done
if echo "$source_listing" | grep -q '^source/\(build\|\.git\)/'; then
  fail "$source_zip_name holds a build or the history"
fi

# A program of someone else's, linked through the zip alone.
mkdir -p "$work/c/app"
warnings=(-Wall -Wextra -Wpedantic -Werror)
"$cc" -std=c99 "${warnings[@]}" -DENCODE_WAV_LINKED -I"$unpacked/include" "$unpacked/examples/encode_wav.c" \
  -L"$unpacked/lib" -lvorx_enc -o "$work/c/app/linked.exe"
"$dlltool" -d "$unpacked/lib/vorx_enc.def" -l "$work/from_def.dll.a"
"$cc" -std=c99 "${warnings[@]}" -DENCODE_WAV_LINKED -I"$unpacked/include" "$unpacked/examples/encode_wav.c" \
  "$work/from_def.dll.a" -o "$work/c/app/linked_by_def.exe"
echo "linked against the zip: linked.exe (lib/vorx_enc.dll.a), linked_by_def.exe (lib/vorx_enc.def)"

cp "$unpacked/bin/vorx_enc.dll" "$unpacked/bin/vorx_demo.exe" "$work/c/app/"
"$python" - "$work/c/app/take.wav" <<'PYTHON'
import math, struct, sys
frames = 13230  # 0.3 s
data = b"".join(struct.pack("<hh", round(12000 * math.sin(2 * math.pi * 441 * n / 44100)),
                            round(9000 * math.sin(2 * math.pi * 660 * n / 44100))) for n in range(frames))
header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16)
open(sys.argv[1], "wb").write(header + b"data" + struct.pack("<I", len(data)) + data)
PYTHON

emulate() {
  "$python" "$emulator" --root "$work/c" --program "C:\\app\\$1" --env VORX_ENC_THREADS=1 -- "$@" >"$work/emulated.log" 2>&1 ||
    { cat "$work/emulated.log"; fail "$1 failed under the emulator"; }
}
emulate vorx_demo.exe take.wav
for program in linked.exe linked_by_def.exe; do
  emulate "$program" take.wav "$program.mp3"
  cmp "$work/c/app/$program.mp3" "$work/c/app/take.wav.mp3" || fail "$program wrote another MP3 than vorx_demo.exe"
  echo "$program under the emulator: $(stat -c %s "$work/c/app/$program.mp3") bytes, the same as vorx_demo.exe's"
done
