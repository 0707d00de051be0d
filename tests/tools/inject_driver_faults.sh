#!/usr/bin/env bash
# Puts deliberate faults into the program (driver/, wav_input/) one at a time and shows
# which test suites catch each one: a proof that a change to the suites
# loses no fault that they caught before.
#
#   tests/tools/inject_driver_faults.sh [--source DIR] [--jobs N] SUITE...
#
# SUITE is the name of a GoogleTest executable of the build:
# vorx_program_tests (the program against the test double), vorx_unit_tests
# (its pieces alone) or vorx_enc_tests (the library, and the program with
# it). The source tree (default: the one holding this script) is copied to
# a scratch directory and built there, so the tree itself is never patched.
# N, the jobs of the builds and of each suite, defaults to the processor
# count. Prints a Markdown table: for each fault whether it was applied and
# built, and per suite "caught (N failed)" or "missed".
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
jobs=$(nproc)
suites=()
while [[ $# -gt 0 ]]; do
    case $1 in
        --source) source_dir=$(cd "$2" && pwd); shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) suites+=("$1"); shift ;;
    esac
done
[[ ${#suites[@]} -gt 0 ]] || { echo "name at least one suite" >&2; exit 2; }

scratch=$(mktemp -d /tmp/inject_faults.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/src
mkdir -p "$tree"
# The working tree as it is, committed or not, without its builds.
(cd "$source_dir" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$tree")
build=$scratch/build
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$scratch/configure.log"
cmake --build "$build" -j"$jobs" > "$scratch/build.log" || { cat "$scratch/build.log"; exit 1; }
# A suite that is not there would fail to start, and every fault would look
# caught.
for suite in "${suites[@]}"; do
    [[ -x $build/bin/$suite ]] && continue
    echo "no suite $suite; the build's suites: $(cd "$build/bin" && ls -- *_tests | tr '\n' ' ')" >&2
    exit 2
done

# name|file of the tree|perl substitution (applied to the whole file)
faults=(
    'extra arguments accepted|driver/command_line.cpp|s/argc != 2/argc < 2/'
    'output suffix in capitals|driver/command_line.cpp|s/"\.mp3"/".MP3"/'
    'usage line on standard output|driver/command_line.cpp|s/std::fprintf\(stderr, "Usage/std::fprintf(stdout, "Usage/'
    'no check for an output that leads back to the input|driver/stream_setup.cpp|s/if \(platform::namesOpenFile\(/if (false \&\& platform::namesOpenFile(/'
    'pad byte after an odd chunk not skipped|wav_input/wav_header.cpp|s/return std::uint64_t\{size\} \+ \(size & 1u\);/return size;/'
    'any chunk but fmt taken for the data|wav_input/wav_header.cpp|s/if \(isId\(chunk, "data"\)\)/if (!isId(chunk, "fmt "))/'
    'declared data size ignored, trailing chunks read as samples|wav_input/wav_header.cpp|s/return declared;\n\}/return available;\n}/'
    'streamed data size 0 trusted|wav_input/wav_header.cpp|s/bool toEnd = size == 0 \|\| /bool toEnd = /'
    'RF64 data size not taken from ds64|wav_input/wav_header.cpp|s/declared = walk\.ds64DataSize;/declared = size;/'
    'lowest sample rate not checked|wav_input/format_check.cpp|s/format\.sampleRate < kLowestRate \|\| //'
    'highest sample rate not checked|wav_input/format_check.cpp|s/ \|\| format\.sampleRate > kHighestRate//'
    'nine channels taken|wav_input/format_check.cpp|s/format\.channels > kMaxChannels/format.channels > 9/'
    'PCM block align not checked|wav_input/format_check.cpp|s/if \(format\.blockAlign != frameBytes\) return WavVerdict::blockAlignMismatch;//'
    'ADPCM samples per block past the block taken|wav_input/format_check.cpp|s/ \|\| perBlock > capacity//'
    'fact count ignored for compressed formats|wav_input/wav_header.cpp|s/if \(pcm \|\| !layout\.haveFactCount/if (pcm || true || !layout.haveFactCount/'
    'fact count taken for PCM too|wav_input/wav_header.cpp|s/if \(pcm \|\| /if ((pcm \&\& false) || /'
    '8-bit PCM taken as signed|wav_input/pcm_frames.cpp|s/\? 0x80000000u : 0;/? 0u : 0u;/'
    'bits past the valid ones kept|wav_input/pcm_frames.cpp|s/~std::uint32_t\{0\} << \(32 - format\.validBits\)/~std::uint32_t{0} + 0 * format.validBits/'
    'float past full scale not clipped|wav_input/pcm_frames.cpp|s/if \(scaled >= 32767\.0\) return 32767\.0f;//'
    'float NaN not silenced|wav_input/pcm_frames.cpp|s/if \(std::isnan\(value\)\) return 0\.0f;//'
    'A-law sign bit read as mu-law has it|wav_input/g711_frames.cpp|s/return \(toggled & 0x80\) != 0 \? magnitude : -magnitude;/return (toggled \& 0x80) != 0 ? -magnitude : magnitude;/'
    'ADPCM 0x0011 high nibble first|wav_input/adpcm_0x0011.cpp|s/position % 2 == 0 \? byte & 0x0Fu : byte >> 4/position % 2 == 0 ? byte >> 4 : byte \& 0x0Fu/'
    'ADPCM 0x0011 step index not kept in the table|wav_input/adpcm_0x0011.cpp|s/std::min<int>\(header\[2\], kAdpcm0x0011LastIndex\)/header[2] % 89/'
    'ADPCM 0x0011 last group frames not whole|wav_input/adpcm_0x0011.cpp|s/2 \* \(partial - lastChannelStart\)/2 * partial/'
    'ADPCM 0x0002 prediction shifted, not divided|wav_input/adpcm_0x0002.cpp|s/weighted \/ 256/(weighted >> 8)/'
    'ADPCM 0x0002 step below its least|wav_input/adpcm_0x0002.cpp|s/kSmallestStep, kLargestStep/1, kLargestStep/'
    'ADPCM 0x0002 samples in header order|wav_input/adpcm_0x0002.cpp|s/states\[c\]\.sample1 = at16\(block \+ 3/states[c].sample1 = at16(block + 5/'
    'last block cut short dropped|wav_input/sample_decoder.cpp|s/return whole \+ framesHeldByPartialBlock\(format, rest\);/return whole + 0 * rest;/'
    'extensible sub-format GUID not checked|wav_input/wav_header.cpp|s/std::memcmp\(guid \+ 2, kSubFormatTail, sizeof kSubFormatTail\) == 0/true/'
    'fmt chunk after the data accepted|wav_input/wav_header.cpp|s/if \(!walk\.haveFormat\) return verdict\(walk, WavVerdict::noFormat\);/if (false) return verdict(walk, WavVerdict::noFormat);/'
    'header read after the output is created|driver/stream_setup.cpp|s/    if \(!readInputHeader\(run\)\) return false;\n    if \(!createOutput\(run\)\) return false;/    if (!createOutput(run)) return false;\n    if (!readInputHeader(run)) return false;/'
    'chunks of an input that cannot seek not dropped|driver/stream_setup.cpp|s/(bool dropBytes\(std::FILE\* input, std::uint64_t count\) \{)/$1\n    if (count > 0) return true;/'
    'no check for an output that leads to a mapped file|driver/stream_setup.cpp|s/if \(platform::namesMappedFile\(/if (false \&\& platform::namesMappedFile(/'
    'sample buffer size worked out in 32 bits|driver/stream_setup.cpp|s/std::uint64_t\{run\.samplesPerChunk\} \* sizeof\(std::int16_t\)/std::uint32_t(run.samplesPerChunk * 2u)/'
    '"Out of memory" on standard error|driver/stream_setup.cpp|s/std::fputs\("Out of memory", stdout\)/std::fputs("Out of memory", stderr)/'
    'set-up failure code printed as signed|driver/stream_setup.cpp|s/(encoding stream \(%lu\)", )static_cast<unsigned long>\(result\)/$1static_cast<unsigned long>(static_cast<int>(result))/'
    'progress against the whole file, not the end of the data|driver/stream_setup.cpp|s/static_cast<std::int64_t>\(layout\.dataOffset \+ layout\.dataLength\)/static_cast<std::int64_t>(inputLength)/'
    'read errors taken for the end of the input|driver/encoding_loop.cpp|s/\*failed = std::ferror\(run\.input\) != 0 \|\|/*failed = false \&\&/'
    'input cut short during the run taken for its end|driver/encoding_loop.cpp|s/ \|\| \(run\.lengthMeasured && count < wanted\)//'
    'loop reads past the data chunk|driver/encoding_loop.cpp|s/if \(dataLeft != kNoLength\) wanted = /if (false) wanted = /'
    'header read errors taken for a refusal|driver/stream_setup.cpp|s/if \(std::ferror\(run\.input\) != 0\) \{/if (false) {/'
    'failed chunk leaves the stream open|driver/encoding_loop.cpp|s/encoderEntryPoints\.beCloseStream\(run\.stream\);(\s*std::fprintf\(stderr, "beEncodeChunk)/$1/'
    'failed flush closes the stream after its message|driver/encoding_loop.cpp|s/encoderEntryPoints\.beCloseStream\(run\.stream\);(\s*)(std::fprintf\(stderr, "beExitStream[^;]*;)/$2$1encoderEntryPoints.beCloseStream(run.stream);/'
    'short write ignored|driver/encoding_loop.cpp|s/!= bytesProduced\)/!= bytesProduced \&\& false)/'
    'failing close ignored|driver/encoding_loop.cpp|s/std::fclose\(run\.output\) == 0;/std::fclose(run.output) == 0 || true;/'
    'bytes consumed counted in 32 bits|driver/encoding_loop.cpp|s/bytesConsumed \+= bytesRead;/bytesConsumed = static_cast<std::uint32_t>(bytesConsumed + bytesRead);/'
    'trailer by the fallback writer even when the tag writer exists|driver/encoding_loop.cpp|s/if \(encoderEntryPoints\.beWriteInfoTag != nullptr\)/if (false)/'
    'no flush of each line on a console|driver/progress_line.cpp|s/if \(toConsole\) std::fflush\(stdout\);/(void)toConsole;/'
    'failure exit status 1|driver/main.cpp|s/kExitFailure = -1;/kExitFailure = 1;/'
    'no buffer for a request of nothing|driver/stream_setup.cpp|s/bytes == 0 \? 1 : //'
    'missing standard streams left missing|driver/main.cpp|s/if \(!platform::openMissingStandardStreams\(\)\) return kExitFailure;//'
    'SIGPIPE left to end the run|driver/main.cpp|s/platform::outliveConsoleReader\(\);//'
    'console files taken as input or output|driver/stream_setup.cpp|s/return platform::namesOpenFile\(stdout, name\) \|\| platform::namesOpenFile\(stderr, name\);/return name[0] == 1;/'
    'a directory taken as input|driver/stream_setup.cpp|s/platform::kindOfOpenFile\(run\.input\) == platform::FileKind::directory/false/'
    'progress line against an unknown length|driver/encoding_loop.cpp|s/run\.progressLength > kUnknownLength/true/'
)

run_suite() {  # prints "caught (N failed)" or "missed"
    local binary=$build/bin/$1 shard pids=() status=0 failed
    for ((shard = 0; shard < jobs; ++shard)); do
        GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard "$binary" --gtest_brief=1 \
            > "$scratch/$1.$shard.log" 2>&1 &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    # A failed case is named once as it fails and again in the summary.
    failed=$(grep -h '^\[  FAILED  \] [A-Za-z]' "$scratch/$1".*.log | sed 's/^\[  FAILED  \] //; s/[ ,].*//' |
        sort -u | wc -l)
    if [[ $status -ne 0 ]]; then echo "caught ($failed failed)"; else echo "missed"; fi
}

header="| # | fault | file |"
rule="| --- | --- | --- |"
for suite in "${suites[@]}"; do header+=" $suite |"; rule+=" --- |"; done
echo "$header"
echo "$rule"

# The unpatched build must pass, or nothing below means anything.
row="| 0 | none (the tree as it is: every suite must miss) | |"
for suite in "${suites[@]}"; do row+=" $(run_suite "$suite") |"; done
echo "$row"

number=0
for fault in "${faults[@]}"; do
    number=$((number + 1))
    IFS='|' read -r name file substitution <<< "$fault"
    path=$tree/$file
    cp "$path" "$scratch/original"
    perl -0pi -e "$substitution" "$path"
    row="| $number | $name | $file |"
    if cmp -s "$path" "$scratch/original"; then
        for suite in "${suites[@]}"; do row+=" not applied |"; done
    elif ! cmake --build "$build" -j"$jobs" > "$scratch/fault.log" 2>&1; then
        for suite in "${suites[@]}"; do row+=" does not build |"; done
    else
        for suite in "${suites[@]}"; do row+=" $(run_suite "$suite") |"; done
    fi
    echo "$row"
    cp -p "$scratch/original" "$path"
    # Older than the objects built from the fault, so ninja sees a change.
    touch "$path"
done
cmake --build "$build" -j"$jobs" > /dev/null
