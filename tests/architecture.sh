#!/usr/bin/env bash
# The dependencies run one way: the program (app/, readout/, mouse/, graphics/)
# includes only the platform's public headers and the standard library; the
# platform's core includes no backend and nothing of the window, the page or
# the display server; only platform/backends/ does.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
status=0
# Prints the offending lines of the given files that match an include pattern.
check() {
  local what=$1 pattern=$2
  shift 2
  local found
  found=$(grep -nE "^#include $pattern" "$@" 2>/dev/null || true)
  if [ -n "$found" ]; then
    echo "FAIL: $what:" >&2
    echo "$found" >&2
    status=1
  fi
}
program=$(find app readout mouse graphics -name '*.cpp' -o -name '*.h')
core=$(find platform -maxdepth 1 -name '*.cpp' -o -maxdepth 1 -name '*.h')
private=$(find platform/private -name '*.h')
check "the program includes the platform's own headers" '"platform/(private|backends)/' $program
check "the program includes a system header" '<(SDL|emscripten|X11/|unistd|fcntl|signal|poll|dlfcn|elf|sys/)' $program
check "the platform's core includes a backend" '"platform/backends/' $core $private
check "the platform's core includes the window, the page or X" '<(SDL|emscripten|X11/)' $core $private
for f in $program; do
  # Names of files in the program's folders, or the platform's public headers.
  { grep -oE '^#include "[^"]+"' "$f" || true; } | sed 's/#include "//; s/"$//' | while read -r h; do
    case $h in
    app/* | readout/* | mouse/* | graphics/*) ;;
    platform/*/*) echo "FAIL: $f includes $h" >&2; exit 1 ;;
    platform/*) [ -f "$h" ] || { echo "FAIL: $f includes $h, no public header" >&2; exit 1; } ;;
    *) echo "FAIL: $f includes $h by a path of its own" >&2; exit 1 ;;
    esac
  done || status=1
done
[ "$status" = 0 ] && echo "ok: the program sees the platform's public headers only"
exit "$status"
