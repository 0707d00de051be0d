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
#
# No Debian package we searched ships a WAV of the 4-bit ADPCM of format tag
# 0x0011, so libaudiofile's sfconvert, unpacked from its pinned packages and
# run from the unpacked tree, writes those from files above; it writes one of
# format tag 0x0002 at 44100 Hz stereo too, the one ADPCM input that needs no
# resampler. Its output is checked by sha256 like the packaged files.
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
  holotz-castle-data=1.3.14-12
  libsdl2-tests=2.26.5+dfsg-1
  pachi-data=1:1.0-10
  gambas3-examples=3.18.0-4
  qgo=2.1~git-20180413-1+b2
  audiofile-tools=0.3.6-5+deb12u1
  libaudiofile1=0.3.6-5+deb12u1
  libflac12=1.4.2+ds-2
  libogg0=1.3.5-3
)

# sha256, path in the unpacked tree, what it stands for, and the status
# expected when it is not 0
files=(
  "64886d3c0d307b2f7f79a5f7b6685aa36b7696a4603d91878b5aecfde524c1c6 usr/share/hydrogen/data/drumkits/ForzeeStereo/HiHatOpen-0.wav 48000_Hz_24-bit"
  "0d61518bcd3f13b0c709a5298e939caf698b80d31d71d50475365ee0e5536cc9 usr/share/sounds/alsa/Front_Center.wav mono_48000_Hz"
  "3568d00d0520d8ba8cf643ecac46c78e3f0272abd1a8bbe58230e915d1b5a0fb usr/share/hydrogen/data/drumkits/Audiophob/124382__cubix__8bit-snare.wav 8-bit_mono"
  "47a109b21bd0a79615478181f6ee0a867e4733554c7c9523d3cda2f2d901209f usr/lib/python3/dist-packages/scipy/io/tests/data/test-8000Hz-le-2ch-1byteu.wav 8-bit_stereo"
  "c82bf4ba1faec7fb2426cc5e3a3ce88346019376503bf930e4724732ab55c88d usr/lib/python3/dist-packages/scipy/io/tests/data/test-8000Hz-le-3ch-5S-24bit.wav 24-bit_3_channels"
  "0685020dcb771a263f24957f1e88211779b301e6d3d7c8f4d9cf8c3a7d7d2b15 usr/lib/python3/dist-packages/scipy/io/tests/data/test-8000Hz-le-1ch-1byte-ulaw.wav mu-law"
  "12a6019c4813c532af69302d740e47225e3b0821488def77cb885ac11e8fcaed usr/lib/python3/dist-packages/scipy/io/tests/data/test-48000Hz-2ch-64bit-float-le-wavex.wav float_extensible"
  "3d95a06321bab999b2c1e47c2ca1da64f4649a715d657040e0816c6d6bb3e015 usr/share/hydrogen/data/drumkits/Audiophob/16336__sstokes__ss-ht-crunchtime.wav PAD_chunk_before_data"
  "21b1accbf027dc4fa804fb13ca384a932e36b01676cb99ba791f91c694483783 usr/share/games/holotz-castle/game/sound/HCObjectAcquired.wav ADPCM_0x0002_stereo"
  "78788cb7b556fb40049f6e33b70593ac7fda3231fff4b3b9fabe63055bda57c2 usr/libexec/installed-tests/SDL2/sample.wav ADPCM_0x0002,_fact_past_the_data"
  "0b28a4f190a00a98b6a93346ce44730275accd579f45f9402388dfff44f5b9f0 usr/share/pachi/sounds/stageready.wav ADPCM_0x0002,_last_block_cut_short"
  "eff8f5a74d7499b0991ff42e7963927ad37a17d63ef13ee784b849cae2808ada usr/share/doc/gambas3-examples/examples/Games/Snake/eat.wav ADPCM_0x0002,_one_padded_block"
  "0c5f596a0cb5fd1d7406c7c1b92d05acb2494daf14a86439321ec48faa8c24a0 usr/share/qgo/sounds/timer.wav MP3_inside_a_WAV 255"
  "a98184c4f08ef00e5aeffc9b6f97c44910456c3336c7d84c7aa47a1a3e966b02 written/Front_Center_0x0011.wav ADPCM_0x0011_mono_(sfconvert)"
  "fd4ea2ac080f4686dd8f1f07351c5782c66727205690818eb275fa03f1da49fd written/hhat_0x0011.wav ADPCM_0x0011_44100_Hz_stereo_(sfconvert)"
  "b164640eb27cd4109d33dc279d7d007fd5e72e07df1a922950b8a2f109bb40b4 written/hhat_0x0002.wav ADPCM_0x0002_44100_Hz_stereo_(sfconvert)"
)

# written/NAME, the packaged file it is written from, the format tag
written=(
  "Front_Center_0x0011.wav usr/share/sounds/alsa/Front_Center.wav 0x0011"
  "hhat_0x0011.wav usr/share/hydrogen/data/drumkits/Audiophob/104227__minorr__hhat-paiste-302-14-open-p.wav 0x0011"
  "hhat_0x0002.wav usr/share/hydrogen/data/drumkits/Audiophob/104227__minorr__hhat-paiste-302-14-open-p.wav 0x0002"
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

mkdir -p "$work/tree/written"
libraries=$(dirname "$(ls "$work"/tree/usr/lib/*/libaudiofile.so.1 | head -1)")
sfconvert() { LD_LIBRARY_PATH=$libraries "$work/tree/usr/bin/sfconvert" "$@"; }
# sfconvert calls the two ADPCM kinds by their makers' names; this pinned
# version lists them third and fourth among its compressions (the sha256
# below catches a wrong pick).
compressions=($(sfconvert 2>&1 | sed -n '/compression formats/,$p' | sed 1d | awk 'NF > 1 {print $1}' || true))
declare -A compression_for=([0x0011]=${compressions[2]} [0x0002]=${compressions[3]})
for entry in "${written[@]}"; do
  read -r name source tag <<< "$entry"
  sfconvert "$work/tree/$source" "$work/tree/written/$name" format wave compression "${compression_for[$tag]}" >/dev/null
done

echo "| file | what | status | console line | source | frames | expected at 44100 Hz | decoded | level L, R source (dBFS) | decoded |"
echo "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"
status_all=0
for entry in "${files[@]}"; do
  read -r sum path what expected <<< "$entry"
  file=$work/tree/$path
  if ! echo "$sum  $file" | sha256sum --check --quiet - >/dev/null 2>&1; then
    echo "sha256 of $path is not $sum" >&2
    exit 1
  fi
  run=$work/runs/$(basename "$path")
  cp "$file" "$run"
  rm -f "$run.mp3"
  set +e
  "$demo" "$run" > "$run.stdout" 2> "$run.stderr"
  status=$?
  set -e
  line=$(grep -a '^Converting' "$run.stdout" || echo "(none)")
  last=$(tr '\r' '\n' < "$run.stdout" | grep '^Done: ' | tail -1 | sed 's/ *$//' || true)
  row=$("$report" "$run" "$run.mp3" | sed 's/^| //')
  echo "| $(basename "$path") | ${what//_/ } | $status${last:+, $last} | $line | $row"
  [ "$status" -eq "${expected:-0}" ] || status_all=1
  # A refused file leaves no output behind.
  [ "$status" -eq 0 ] || [ ! -e "$run.mp3" ] || { echo "$path: refused, but $run.mp3 exists" >&2; status_all=1; }
done
exit $status_all
