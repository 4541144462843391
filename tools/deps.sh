#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
#   tools/deps.sh        the program, its tests and benchmarks
#   tools/deps.sh web    and also the web page's build and browser tests
#   tools/deps.sh windows  and also the Windows build (mingw-w64) and its tests under Wine
set -euo pipefail

packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev openbox
  console-setup-linux googletest libgtest-dev libbenchmark-dev libgd-dev libxtst-dev
  xvfb xdotool x11-utils imagemagick clang-14 libclang-rt-14-dev libmpfr-dev
  wmctrl desktop-file-utils dpkg-dev man-db lintian locales gettext xclip)
if [ "${1:-}" = web ]; then
  packages+=(emscripten node-acorn chromium nodejs)
fi
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 python3 nsis)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Some Node.js packages bring npm along; Debian's own comes separately.
if [ "${1:-}" = web ] && ! command -v npm >/dev/null; then missing+=(npm); fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "deps.sh: run it as root, or install sudo" >&2; exit 1; }
  # sudo clears the environment: the front end is set on the command itself.
  sudo=(sudo)
fi

# A fresh machine often runs an update or an install of its own at first boot:
# wait for its lock rather than fail. apt-get waits for dpkg's lock itself
# (DPkg::Lock::Timeout) but not for the package lists' one, so this retries too.
lock_wait=600
apt_get() {
  local deadline=$((SECONDS + lock_wait)) timeout=0 said="" err held
  err=$(mktemp)
  # The first try does not wait, so that a wait is told before it begins.
  until "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout="$timeout" "$@" 2>"$err"; do
    held=$(sed -n 's/^E: Could not get lock \(.*\(It is held by\|temporarily unavailable\).*\)/\1/p' "$err" |
      head -n 1)
    if [ -z "$held" ] || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$err" >&2
      rm -f "$err"
      return 1
    fi
    [ -n "$said" ] ||
      echo "Waiting up to $((lock_wait / 60)) minutes for another package install or update to end: lock $held" >&2
    said=1
    timeout=$((deadline - SECONDS))
    sleep 2
  done
  cat "$err" >&2
  rm -f "$err"
}
apt_get update -qq
apt_get install -y -qq "${missing[@]}" >/dev/null
