#!/usr/bin/env bash
# The dependencies run one way, and the seam between the platform and its
# backends holds from both sides:
# - the program (app/, readout/, mouse/, graphics/) includes only the
#   platform's public headers and the standard library;
# - the core (the program and the platform outside platform/backends/) includes
#   of the system only the C++ standard library's headers, so nothing of the
#   OS, the window, the page or the display server (<cstdio>, never <stdio.h>);
#   the compiler's own vector intrinsics (<immintrin.h>) are no system's;
# - the platform includes nothing of the program, and its core no backend;
# - a backend includes of the platform's private headers only the seam
#   (backend.h) and what it names for a backend to read: screen.h (the
#   picture, its palette, a frame converted), picture.h (the picture as
#   presented), mouse_driver.h (the cursor),
#   text_watch.h (the words drawn), and ring.h, a container with no state. The
#   scripted backend, which stands for a whole machine, also resets the
#   platform (input.h). The pump, the console, presentation and the number
#   type's rounding are the core's own.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
status=0
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
# Prints the offending lines of the given files that match an include pattern.
check() {
  local what=$1 pattern=$2
  shift 2
  local found
  found=$(grep -nE "$include$pattern" "$@" 2>/dev/null |
    grep -vE '#[[:space:]]*include[[:space:]]*<[a-z0-9]*intrin\.h>' || true)
  if [ -n "$found" ]; then
    echo "FAIL: $what:" >&2
    echo "$found" >&2
    status=1
  fi
}
program=$(find app readout mouse graphics -name '*.cpp' -o -name '*.h')
core=$(find platform -maxdepth 1 -name '*.cpp' -o -maxdepth 1 -name '*.h')
private=$(find platform/private -name '*.h')
backends=$(find platform/backends -name '*.cpp' -o -name '*.h')
check "the program includes the platform's own headers" '"platform/(private|backends)/' $program
# A header of the C++ standard library has neither an extension nor a folder.
check "the core includes a header of the system, the window or the page" '<[^>]*[./]' \
  $program $core $private
check "the platform's core includes a backend" '"platform/backends/' $core $private
check "the platform includes the program" '"(app|readout|mouse|graphics)/' $core $private $backends
for f in $backends; do
  { grep -oE "${include}\"platform/private/[^\"]+\"" "$f" || true; } |
    sed 's/.*"platform\/private\///; s/"$//' | while read -r h; do
    case $h in
    backend.h | screen.h | picture.h | mouse_driver.h | text_watch.h | ring.h) ;;
    input.h) [[ $f == */headless.* ]] ||
      { echo "FAIL: $f includes the pump (platform/private/$h), which only the scripted backend resets" >&2; exit 1; } ;;
    *) echo "FAIL: $f includes platform/private/$h, which the seam does not give a backend" >&2; exit 1 ;;
    esac
  done || status=1
done
for f in $program; do
  # Names of files in the program's folders, or the platform's public headers.
  { grep -oE "${include}\"[^\"]+\"" "$f" || true; } | sed 's/.*"\([^"]*\)"$/\1/' | while read -r h; do
    case $h in
    app/* | readout/* | mouse/* | graphics/*) ;;
    platform/*/*) echo "FAIL: $f includes $h" >&2; exit 1 ;;
    platform/*) [ -f "$h" ] || { echo "FAIL: $f includes $h, no public header" >&2; exit 1; } ;;
    *) echo "FAIL: $f includes $h by a path of its own" >&2; exit 1 ;;
    esac
  done || status=1
done
[ "$status" = 0 ] && echo "ok: one way from the program to the backends, and the seam holds from both sides"
exit "$status"
