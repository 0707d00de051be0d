#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there.
#
#   install_and_run.sh run BUILD_DIR CONFIG MAKE_TONE_WAV PYTHON RUN_PATH PROGRAM FILE...
#   install_and_run.sh layout BUILD_DIR CONFIG - PYTHON - PROGRAM FILE...
#
# PROGRAM is the path, relative to the prefix, where the program must land,
# and FILE... the paths of everything else that is installed; nothing else
# may be. Every link of an installed document must lead to a file of the
# install (installed_links.py, run with PYTHON). "run" then checks that the
# program's run path is RUN_PATH, in the build tree too, and starts the
# installed program on half a second of MAKE_TONE_WAV's signal, from a
# directory with no library in reach and no library path in the
# environment, so it can only have found its library through its own run
# path. "layout" is for a build whose program this host cannot run.
set -euo pipefail

mode=$1 build_dir=$2 config=$3 make_tone_wav=$4 python=$5 want=$6 program=$7
shift 7

source "$(dirname "$0")/scratch.sh"
prefix=$work/prefix

cmake --install "$build_dir" --config "$config" --prefix "$prefix" >/dev/null

expected=$(printf '%s\n' "$program" "$@" | sort)
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
echo "installed into <prefix>:"
printf '  %s\n' $installed
[ "$installed" = "$expected" ] ||
  fail "want exactly: $(echo $expected), got: $(echo $installed)"

"$python" "$(dirname "$0")/installed_links.py" "$prefix" || fail "an installed document leads outside the install"

[ "$mode" = run ] || exit 0

# The program carries it as DT_RPATH or DT_RUNPATH; either will do here.
run_path_of() {
  readelf -d "$1" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p'
}
# Its own folder, as in the build tree, then the library directory relative
# to it, as installed: the same in both trees, so install rewrites nothing.
# No entry is empty, which the dynamic loader would take for the working
# directory.
case $want in
  *::* | :* | *: | '') fail "the run path '$want' has an empty entry" ;;
esac
runpath=$(run_path_of "$prefix/$program")
echo "run path of $program: $runpath"
[ "$runpath" = "$want" ] || fail "run path is '$runpath', want '$want'"
built_runpath=$(run_path_of "$build_dir/$program")
[ "$built_runpath" = "$want" ] || fail "the build tree's run path is '$built_runpath', want '$want'"

# Deep enough that the loader's fallback, ../../output/, is inside $work and
# does not exist.
run=$work/a/b/run
mkdir -p "$run"
"$make_tone_wav" "$run/take.wav" 0.5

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
