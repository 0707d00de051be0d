#!/usr/bin/env bash
# The program's bare-name search on Linux is its own directory, then
# LD_LIBRARY_PATH and the system's: a vorx_enc.so in the working directory
# must not be taken.
#
#   working_directory_not_searched.sh PROGRAM LIBRARY
#
# A copy of PROGRAM (run path and all) is started with no library beside it
# and LIBRARY in its working directory, deep enough that the loader's
# ../../output/ fallback does not exist.
set -euo pipefail

program=$1 library=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/a/b/run"
cp "$program" "$work/bin/"
cp "$library" "$work/a/b/run/"
head -c 1000 /dev/zero >"$work/a/b/run/take.wav"

status=0
(cd "$work/a/b/run" && env -u LD_LIBRARY_PATH "$work/bin/$(basename "$program")" take.wav) \
  >"$work/stdout" 2>"$work/stderr" || status=$?
echo "exit status $status; standard error: $(cat "$work/stderr")"
[ "$status" -eq 255 ] && [ "$(cat "$work/stderr")" = "Error loading vorx_enc.DLL" ] || {
  echo "FAIL: the library in the working directory was taken; run path:" >&2
  readelf -d "$program" | grep -E 'R(UN)?PATH' >&2
  exit 1
}
