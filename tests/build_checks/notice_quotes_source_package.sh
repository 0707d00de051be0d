#!/usr/bin/env bash
# THIRD_PARTY_NOTICES.txt quotes a library's copyright and licence unchanged
# from the source package that the Windows images' copy was built from, and
# names that package's version.
#
#   notice_quotes_source_package.sh KEPT_SOURCE_DIR NOTICE FILE[:FIRST-LAST]...
#
# The notice holds debian/copyright under "----- debian/copyright of NAME
# VERSION -----" (NAME the source package's, VERSION its Debian version),
# and each FILE of the upstream tree, or its lines FIRST to LAST, under
# "----- FILE of NAME UPSTREAM_VERSION -----" (", lines FIRST-LAST" before
# the closing dashes for a range).
set -euo pipefail

kept=$1 notice=$2
shift 2
source "$(dirname "$0")/scratch.sh"

dsc=$(find "$kept" -maxdepth 1 -name '*.dsc' | head -n 1)
[ -n "$dsc" ] || fail "no source package in $kept (the notice is checked against Debian's, not a tree of one's own)"
name=$(sed -n 's/^Source: //p' "$dsc")
version=$(sed -n 's/^Version: //p' "$dsc")
upstream=${version%-*}
echo "source package: $(basename "$dsc"), $name version $version"
grep -q "version $version" "$notice" || fail "the notice does not name version $version"

tar -C "$work" -xf "$kept"/*.debian.tar.* debian/copyright
mkdir "$work/upstream"
tar -C "$work/upstream" -xf "$kept"/*.orig.tar.* --strip-components=1

# The text between a section's marker line and the next marker.
section() {
  awk -v start="$1" '$0 == start { inside = 1; next } /^----- .* -----$/ { inside = 0 } inside' "$notice"
}
compare() {
  local marker=$1 original=$2
  section "$marker" >"$work/quoted"
  [ -s "$work/quoted" ] || fail "the notice has no section \"$marker\""
  cmp "$work/quoted" "$original" || fail "the notice's \"$marker\" differs from the source package's"
  echo "quoted unchanged: $marker ($(wc -l <"$original") lines)"
}

compare "----- debian/copyright of $name $version -----" "$work/debian/copyright"
for quoted in "$@"; do
  file=${quoted%%:*}
  [ -f "$work/upstream/$file" ] || fail "$name $upstream has no $file"
  if [ "$file" = "$quoted" ]; then
    compare "----- $file of $name $upstream -----" "$work/upstream/$file"
  else
    range=${quoted#*:}
    sed -n "${range%-*},${range#*-}p" "$work/upstream/$file" >"$work/excerpt"
    compare "----- $file of $name $upstream, lines $range -----" "$work/excerpt"
  fi
done
