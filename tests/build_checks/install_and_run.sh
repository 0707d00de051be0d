#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there.
#
#   install_and_run.sh run|layout BUILD_DIR CONFIG PROGRAM FILE...
#
# PROGRAM is the path, relative to the prefix, where the program must land,
# and FILE... the paths of everything else that is installed; nothing else
# may be. "run" then starts the installed program on a small
# WAV, from a directory with no library in reach and no library path in the
# environment, so it can only have found its library through its own run
# path. "layout" is for a build whose program this host cannot run.
set -euo pipefail

mode=$1 build_dir=$2 config=$3 program=$4
shift 4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build_dir" --config "$config" --prefix "$prefix" >/dev/null

expected=$(printf '%s\n' "$program" "$@" | sort)
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
echo "installed into <prefix>:"
printf '  %s\n' $installed
[ "$installed" = "$expected" ] ||
  fail "want exactly: $(echo $expected), got: $(echo $installed)"

[ "$mode" = run ] || exit 0

# The program carries it as DT_RPATH or DT_RUNPATH; either will do here.
runpath=$(readelf -d "$prefix/$program" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
echo "run path of $program: $runpath"
[ "$runpath" = '$ORIGIN/../lib' ] || fail "run path is '$runpath', want '\$ORIGIN/../lib'"

# Writes a little-endian unsigned value of $2 bytes.
le() {
  local value=$1 bytes=$2 i
  for ((i = 0; i < bytes; i++)); do
    printf "\\$(printf '%03o' $(((value >> (8 * i)) & 255)))"
  done
}

# Half a second of a 441 Hz square wave, 44100 Hz stereo 16-bit, behind a
# canonical 44-byte header.
write_wav() {
  local periods=220 data_bytes=$((220 * 400)) i
  {
    printf 'RIFF'; le $((36 + data_bytes)) 4; printf 'WAVEfmt '
    le 16 4; le 1 2; le 2 2; le 44100 4; le $((44100 * 4)) 4; le 4 2; le 16 2
    printf 'data'; le "$data_bytes" 4
    # 50 frames at +8192, then 50 at -8192, both channels; printf repeats
    # its format once per argument.
    for ((i = 0; i < periods; i++)); do
      printf '\000\040\000\040%.0s' {1..50}
      printf '\000\340\000\340%.0s' {1..50}
    done
  } >"$1"
}

# Deep enough that the loader's fallback, ../../output/, is inside $work and
# does not exist.
run=$work/a/b/run
mkdir -p "$run"
write_wav "$run/take.wav"
[ "$(stat -c %s "$run/take.wav")" -eq $((44 + 220 * 400)) ] || fail "test WAV has the wrong size"

echo "running <prefix>/$program take.wav:"
status=0
(cd "$run" && env -u LD_LIBRARY_PATH "$prefix/$program" take.wav) >"$work/stdout" 2>"$work/stderr" || status=$?
# Of the progress line's rewrites only the last is shown.
tr '\r' '\n' <"$work/stdout" | awk '/^Done: / { last = $0; next } { print } END { if (last != "") print last }' |
  sed 's/^/  1| /'
if [ -s "$work/stderr" ]; then { cat "$work/stderr"; echo; } | sed 's/^/  2| /'; fi
echo "  exit status $status"
[ "$status" -eq 0 ] || fail "the installed program ended with status $status"
grep -q '^vorx_enc.dll version ' "$work/stdout" || fail "no version banner"
[ -e "$run/take.wav.mp3" ] || fail "take.wav.mp3 was not created"
echo "take.wav.mp3: $(stat -c %s "$run/take.wav.mp3") bytes"
