#!/bin/bash
# vorx_enc builds from its own folder, the public header and the Windows
# path rules it shares with the program (windows_paths/) alone: every header
# its sources include by quotes is one of those.
# Usage: library_stands_alone.sh SOURCE_DIR
set -u
source_dir=$1
status=0
while IFS=: read -r file header; do
  dir=$(dirname "$file")
  if [[ ! -e $source_dir/$dir/$header && ! -e $source_dir/vorx_enc/$header && ! -e $source_dir/include/$header &&
        ! -e $source_dir/windows_paths/$header ]]; then
    echo "$file includes $header, which is not the library's own" >&2
    status=1
  fi
done < <(cd "$source_dir" && grep -rHo --include='*.cpp' --include='*.h' '^#include "[^"]*"' vorx_enc |
         sed 's/:#include "\(.*\)"$/:\1/')
exit $status
