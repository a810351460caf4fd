#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those that are missing.
# Usage: scripts/deps.sh run|test
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libtomlplusplus-dev
          qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools libxcb1-dev bootstrap-icons fonts-dejavu-core)
if [ "${1:-run}" = test ]; then
  # The app tests run under a virtual X server and a private session bus;
  # clang-format checks the sources' layout first.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev python3 procps dbus xvfb xauth imagemagick clang-format)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm (for the end-to-end MCP client test) may come from another
# source than Debian's packages; only their commands matter.
if [ "${1:-run}" = test ]; then
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The package lists may be empty on a fresh machine; refresh them once.
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
