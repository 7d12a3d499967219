#!/usr/bin/env bash
# Installs the Debian packages that are missing: "build" for building and
# playing, "test" for that and everything the tests use.
set -euo pipefail

build_pkgs=(build-essential cmake pkg-config libsdl2-dev libpng-dev libjpeg-dev
            zlib1g-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic)
test_pkgs=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-dev
           xvfb xdotool x11-utils imagemagick util-linux python3)

want=("${build_pkgs[@]}")
[ "${1:-build}" = test ] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
