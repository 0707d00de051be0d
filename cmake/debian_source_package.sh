# Shared by the MinGW recipes (build_mingw_libshine.sh, build_mingw_libsoxr.sh):
# what a library is built from. Sourced, not run.
#
# The source comes through apt, from deb-src entries made here from the
# machine's own deb entries, in WORK_DIR/apt: the system's apt configuration
# and state are only read, and no mirror is named in the repository.

# take_library_source WORK_DIR KEPT_SOURCE PACKAGE OWN_TREE MARKER
# Puts the library's source, unpacked, into WORK_DIR/source and what it came
# as into KEPT_SOURCE, for the corresponding-source archive of the Windows
# package: the source package PACKAGE ("shine=3.1.1-2"), or, with OWN_TREE,
# a tarball of that unpacked tree of one's own (a changed one, say), which
# must hold the file MARKER. Prints the unpacked tree's path.
take_library_source() {
  local work=$1 kept=$2 package=$3 own_tree=$4 marker=$5
  local source_dir=$work/source
  rm -rf "$source_dir" "$kept"
  mkdir -p "$source_dir" "$kept"
  if [ -n "$own_tree" ]; then
    [ -f "$own_tree/$marker" ] || { echo "$own_tree is no source tree of the library (no $marker)" >&2; return 1; }
    local name
    name=$(basename "$own_tree")
    tar -C "$(dirname "$own_tree")" --exclude=.git -czf "$kept/$name.tar.gz" "$name"
    cp -a "$own_tree" "$source_dir/$name"
  else
    fetch_source_package "$work/apt" "$source_dir" "$package" >&2
    find "$source_dir" -mindepth 1 -maxdepth 1 -type f -exec cp -t "$kept" {} +
  fi
  local tree
  tree=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$tree" ] || { echo "no source tree in $source_dir" >&2; return 1; }
  echo "$tree"
}

# fetch_source_package APT_DIR SOURCE_DIR PACKAGE
fetch_source_package() {
  local apt_dir=$1 source_dir=$2 package=$3
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"

  # One-line entries: "deb [options] uri suite components" gains a deb-src twin.
  local list sources
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$list" \
      >"$apt_dir/sources.list.d/$(basename "$list" .list)-src.list"
  done
  # deb822 stanzas: a stanza whose Types has deb becomes a deb-src one.
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    sed 's/^Types:.*\<deb\>.*$/Types: deb-src/' "$sources" \
      >"$apt_dir/sources.list.d/$(basename "$sources")"
  done
  : >"$apt_dir/sources.list"

  local apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
  )
  apt-get "${apt_options[@]}" -qq update
  (cd "$source_dir" && apt-get "${apt_options[@]}" -qq source "$package")
}

# source_version TREE OWN_TREE
# What TREE is, for the build's record: "shine=3.1.1-2", from its
# debian/changelog, or else "the tree OWN_TREE".
source_version() {
  local tree=$1 own_tree=$2 built=""
  # "shine (3.1.1-2) unstable; urgency=medium": the version unpacked.
  [ ! -f "$tree/debian/changelog" ] ||
    built=$(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1=\2/p' "$tree/debian/changelog")
  echo "${built:-the tree $own_tree}"
}
