#!/usr/bin/env bash
# Runs vorx_demo under valgrind's memcheck on a WAV of our own, with the
# encoder library beside the program.
#
#   memcheck_run.sh complete <vorx_demo> <make_tone_wav>
#       a complete conversion: no memcheck error, and no block lost. What
#       stays reachable at the end must all be the dynamic loader's record
#       of the encoder library, which is never unloaded by design, and what
#       libraries' own initialisers took as they were loaded.
#   memcheck_run.sh resampled <vorx_demo> <make_tone_wav>
#       the same for a 48000 Hz input, which goes through the conversion's
#       threads and resampler and is released with them.
#   memcheck_run.sh full-medium <vorx_demo> <make_tone_wav>
#       a conversion onto /dev/full: the write error, status 255, and no
#       memcheck error. A failed run leaves its release to the end of the
#       process by design, so its leaks are not looked at.
set -euo pipefail
mode=$1 program=$2 make_tone_wav=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
if [ "$mode" = resampled ]; then
  "$make_tone_wav" take.wav 3 440 660 0.5 48000
  mode=complete
else
  "$make_tone_wav" take.wav 5
fi

options=(--error-exitcode=99 --track-origins=yes --num-callers=40 --log-file=memcheck.log)
case $mode in
  complete) options+=(--leak-check=full --show-leak-kinds=all) ;;
  full-medium) options+=(--leak-check=no); ln -s /dev/full take.wav.mp3 ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

status=0
valgrind "${options[@]}" "$program" take.wav >stdout 2>stderr || status=$?

fail() {
  echo "memcheck $mode: $*" >&2
  cat memcheck.log >&2
  exit 1
}

grep -q 'ERROR SUMMARY: 0 errors' memcheck.log || fail "memcheck reported errors"
case $mode in
  complete)
    [ "$status" -eq 0 ] || fail "status $status: $(cat stderr)"
    [ -s take.wav.mp3 ] || fail "no output file"
    for kind in definitely indirectly possibly; do
      grep -q "$kind lost: 0 bytes in 0 blocks" memcheck.log || fail "blocks $kind lost"
    done
    # Every loss record of reachable blocks, up to its blank line, must have
    # been allocated under dlopen.
    awk '/are still reachable in loss record/ { inRecord = 1; byLoader = 0; next }
         inRecord && /dlopen|_dl_init/ { byLoader = 1 }
         inRecord && /^==[0-9]+== $/ { if (!byLoader) bad = 1; inRecord = 0 }
         END { exit bad }' memcheck.log || fail "blocks other than the loader's are still reachable"
    echo "memcheck complete: no error, nothing lost; reachable at exit:"
    grep -E 'still reachable:' memcheck.log
    ;;
  full-medium)
    [ "$status" -eq 255 ] || fail "status $status, expected 255"
    [ "$(cat stderr)" = "Output file write error" ] || fail "stderr: $(cat stderr)"
    echo "memcheck full-medium: no error"
    ;;
esac
