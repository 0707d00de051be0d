#!/usr/bin/env bash
# THIRD_PARTY_NOTICES.txt quotes libshine's copyright and licence unchanged
# from the source package that vorx_enc.dll's libshine was built from, and
# names that package's version.
#
#   notice_quotes_libshine.sh KEPT_SOURCE_DIR NOTICE
set -euo pipefail

kept=$1 notice=$2
source "$(dirname "$0")/scratch.sh"

dsc=$(find "$kept" -maxdepth 1 -name '*.dsc' | head -n 1)
[ -n "$dsc" ] || fail "no source package in $kept (the notice is checked against Debian's, not a tree of one's own)"
version=$(sed -n 's/^Version: //p' "$dsc")
upstream=${version%-*}
echo "source package: $(basename "$dsc"), version $version"
grep -q "version $version" "$notice" || fail "the notice does not name version $version"

tar -C "$work" -xf "$kept"/*.debian.tar.* debian/copyright
tar -C "$work" -xf "$kept"/*.orig.tar.* --wildcards '*/COPYING' --strip-components=1

# The text between a section's marker line and the next marker.
section() {
  awk -v start="$1" '$0 == start { inside = 1; next } /^----- .* -----$/ { inside = 0 } inside' "$notice"
}
section "----- debian/copyright of shine $version -----" >"$work/quoted_copyright"
section "----- COPYING of shine $upstream -----" >"$work/quoted_copying"
cmp "$work/quoted_copyright" "$work/debian/copyright" || fail "the quoted debian/copyright differs"
cmp "$work/quoted_copying" "$work/COPYING" || fail "the quoted COPYING differs"
echo "debian/copyright ($(wc -l <"$work/debian/copyright") lines) and COPYING ($(wc -l <"$work/COPYING") lines) quoted unchanged"
