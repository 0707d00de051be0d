#!/bin/bash
# vorx_enc builds from its own folder and the public header alone: every
# header its sources include by quotes is one of its own or the public one.
# Usage: library_stands_alone.sh SOURCE_DIR
set -u
source_dir=$1
status=0
while IFS=: read -r file header; do
  dir=$(dirname "$file")
  if [[ ! -e $dir/$header && ! -e $source_dir/vorx_enc/$header && ! -e $source_dir/include/$header ]]; then
    echo "$file includes $header, which is not the library's own" >&2
    status=1
  fi
done < <(cd "$source_dir" && grep -rHo --include='*.cpp' --include='*.h' '^#include "[^"]*"' vorx_enc |
         sed 's/:#include "\(.*\)"$/:\1/')
exit $status
