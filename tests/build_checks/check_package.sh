#!/usr/bin/env bash
# Makes the build's package with CPack in a scratch directory and checks
# that the zip holds exactly the given files, the README byte for byte.
#
#   check_package.sh BUILD_DIR ZIP_NAME FILE... README
#
# The paths are those inside the zip; the last is the README.
set -euo pipefail

build_dir=$1 zip_name=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$work" >/dev/null
[ -f "$work/$zip_name" ] || { echo "FAIL: cpack made no $zip_name" >&2; ls "$work" >&2; exit 1; }

listing=$(cd "$work" && cmake -E tar tf "$zip_name" | grep -v '/$' | sort)
echo "$zip_name:"
printf '  %s\n' $listing
expected=$(printf '%s\n' "$@" | sort)
[ "$listing" = "$expected" ] || { echo "FAIL: want exactly: $(echo $expected)" >&2; exit 1; }

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "../$zip_name")
source_readme=$(dirname "$0")/../../README.md
cmp "$work/unpacked/${*: -1}" "$source_readme" || { echo "FAIL: the README differs from the source's" >&2; exit 1; }
