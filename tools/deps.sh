#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
set -euo pipefail

packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev
  console-setup-linux googletest libgtest-dev libbenchmark-dev libgd-dev libxtst-dev
  xvfb xdotool x11-utils imagemagick clang-14 libclang-rt-14-dev
  openbox wmctrl desktop-file-utils dpkg-dev man-db)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
