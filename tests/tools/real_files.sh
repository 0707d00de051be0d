#!/usr/bin/env bash
# Converts WAV files that other projects wrote, as Debian ships them, and
# prints a table that holds each MP3 against its source: length, level and
# sides. Run by hand, not in CI:
#
#   tests/tools/real_files.sh [BUILD_DIR]    (default build/default)
#
# The packages are fetched at the versions below with apt-get download and
# unpacked with dpkg -x into BUILD_DIR/real-files; nothing is installed.
# Each file's sha256 is checked before it is used.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build/default}" && pwd)
demo=$build/bin/vorx_demo
report=$build/bin/real_file_report
[ -x "$demo" ] && [ -x "$report" ] || { echo "build $build first (vorx_demo, real_file_report)" >&2; exit 2; }
work=$build/real-files
mkdir -p "$work/debs" "$work/tree" "$work/runs"

packages=(
  alsa-utils=1.2.8-1
  hydrogen-drumkits=2017.09.19~dfsg-1
  python3-scipy=1.10.1-2
)

# sha256, path in the unpacked tree, what it stands for
files=(
  "64886d3c0d307b2f7f79a5f7b6685aa36b7696a4603d91878b5aecfde524c1c6 usr/share/hydrogen/data/drumkits/ForzeeStereo/HiHatOpen-0.wav 48000_Hz_24-bit"
  "0d61518bcd3f13b0c709a5298e939caf698b80d31d71d50475365ee0e5536cc9 usr/share/sounds/alsa/Front_Center.wav mono_48000_Hz"
  "3568d00d0520d8ba8cf643ecac46c78e3f0272abd1a8bbe58230e915d1b5a0fb usr/share/hydrogen/data/drumkits/Audiophob/124382__cubix__8bit-snare.wav 8-bit_mono"
  "47a109b21bd0a79615478181f6ee0a867e4733554c7c9523d3cda2f2d901209f usr/lib/python3/dist-packages/scipy/io/tests/data/test-8000Hz-le-2ch-1byteu.wav 8-bit_stereo"
  "c82bf4ba1faec7fb2426cc5e3a3ce88346019376503bf930e4724732ab55c88d usr/lib/python3/dist-packages/scipy/io/tests/data/test-8000Hz-le-3ch-5S-24bit.wav 24-bit_3_channels"
  "0685020dcb771a263f24957f1e88211779b301e6d3d7c8f4d9cf8c3a7d7d2b15 usr/lib/python3/dist-packages/scipy/io/tests/data/test-8000Hz-le-1ch-1byte-ulaw.wav mu-law"
  "12a6019c4813c532af69302d740e47225e3b0821488def77cb885ac11e8fcaed usr/lib/python3/dist-packages/scipy/io/tests/data/test-48000Hz-2ch-64bit-float-le-wavex.wav float_extensible"
  "3d95a06321bab999b2c1e47c2ca1da64f4649a715d657040e0816c6d6bb3e015 usr/share/hydrogen/data/drumkits/Audiophob/16336__sstokes__ss-ht-crunchtime.wav PAD_chunk_before_data"
)

for package in "${packages[@]}"; do
  name=${package%%=*} version=${package#*=}
  deb=$(ls "$work/debs/${name}_${version/:/%3a}_"*.deb 2>/dev/null | head -1 || true)
  if [ -z "$deb" ]; then
    (cd "$work/debs" && apt-get download "$package" >/dev/null)
    deb=$(ls "$work/debs/${name}_${version/:/%3a}_"*.deb | head -1)
  fi
  dpkg -x "$deb" "$work/tree"
done

echo "| file | what | status | console line | source | frames | expected at 44100 Hz | decoded | level L, R source (dBFS) | decoded |"
echo "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"
status_all=0
for entry in "${files[@]}"; do
  read -r sum path what <<< "$entry"
  file=$work/tree/$path
  if ! echo "$sum  $file" | sha256sum --check --quiet - >/dev/null 2>&1; then
    echo "sha256 of $path is not $sum" >&2
    exit 1
  fi
  run=$work/runs/$(basename "$path")
  cp "$file" "$run"
  set +e
  "$demo" "$run" > "$run.stdout" 2> "$run.stderr"
  status=$?
  set -e
  line=$(grep -a '^Converting' "$run.stdout" || echo "(none)")
  last=$(tr '\r' '\n' < "$run.stdout" | grep '^Done: ' | tail -1 | sed 's/ *$//')
  row=$("$report" "$run" "$run.mp3" | sed 's/^| //')
  echo "| $(basename "$path") | ${what//_/ } | $status, $last | $line | $row"
  [ "$status" -eq 0 ] || status_all=1
done
exit $status_all
