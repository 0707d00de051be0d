# Shared by scripts/check and scripts/demo: installs what the build lacks.
# Sourced, not run.

# Debian packages the build and the tests need. Each entry is "package" or
# "package:command-or-file" where the second part says how to tell that it
# is present without asking dpkg (so a machine set up by other means passes).
vorx_required_packages=(
  cmake:cmake
  ninja-build:ninja
  gcc:gcc
  g++:g++
  pkg-config:pkg-config
  libshine-dev:/usr/include/shine/layer3.h
  libsoxr-dev:/usr/include/soxr.h
)

# What the tests need besides. The build configures them too, so the demo
# installs them as well.
vorx_test_packages=(
  libgtest-dev:/usr/include/gtest/gtest.h
  libmpg123-dev
  python3:/usr/bin/python3
)

vorx_missing_packages() {
  local entry package probe
  for entry in "$@"; do
    package=${entry%%:*}
    probe=${entry#*:}
    if [ "$probe" = "$entry" ]; then
      dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii' || echo "$package"
    elif [ "${probe#/}" != "$probe" ]; then
      [ -e "$probe" ] || echo "$package"
    else
      command -v "$probe" >/dev/null 2>&1 || echo "$package"
    fi
  done
}

# Installs the packages it is given that are missing, or says exactly what
# to install when it cannot.
vorx_install_packages() {
  local missing
  missing=$(vorx_missing_packages "$@" | tr '\n' ' ')
  [ -n "${missing// /}" ] || return 0
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install --no-install-recommends $missing" >&2
    return 1
  fi
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || return 1
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing || return 1
}
