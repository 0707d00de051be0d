# Sourced by the build checks, not run: $work, a scratch directory removed
# when the check ends however it ends, and fail, which says why the check
# fails and ends it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
