#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
#   tools/deps.sh        the program, its tests and benchmarks
#   tools/deps.sh web    and also the web page's build and browser tests
set -euo pipefail

packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev openbox
  console-setup-linux googletest libgtest-dev libbenchmark-dev libgd-dev libxtst-dev
  xvfb xdotool x11-utils imagemagick clang-14 libclang-rt-14-dev libmpfr-dev
  wmctrl desktop-file-utils dpkg-dev man-db)
if [ "${1:-}" = web ]; then
  packages+=(emscripten node-acorn chromium nodejs)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Some Node.js packages bring npm along; Debian's own comes separately.
if [ "${1:-}" = web ] && ! command -v npm >/dev/null; then missing+=(npm); fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
