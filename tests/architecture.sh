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
#   picture, its palette, the cursor, a frame converted), text_watch.h (the
#   words drawn), and ring.h, a container with no state. The scripted backend,
#   which stands for a whole machine, also resets the platform (reset.h) and
#   sets its mouse vector (mouse_driver.h). The pump, the console,
#   presentation and the number type's rounding are the core's own;
# - inside the platform's core an include never runs from a lower layer to a
#   higher one (the layers are listed below, and every file of the core has
#   one);
# - no files depend on each other in a circle: a module (a source file with
#   the headers it defines) never includes, by way of others, a header of a
#   module that includes one of its own.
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
    backend.h | screen.h | text_watch.h | ring.h) ;;
    reset.h | mouse_driver.h) [[ $f == */headless.* ]] ||
      { echo "FAIL: $f includes platform/private/$h, which only the scripted backend may (it resets the platform and sets the mouse vector)" >&2; exit 1; } ;;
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
# Layers of the platform's core, lowest first: what needs nothing of the core
# but the seam (and the public declarations); the screen and drawing on it;
# presentation, the mouse queue and the pump; the mouse driver; the ends of a
# run; the number type's arithmetic and the console; the reset of it all.
layer_of() {
  case ${1##*/} in
  cp866.h | ring.h | backend.h | text_watch.* | language.* | command_line.* | scale.* | \
    real_round.h | real_parse.* | real.h | graph.h | console.h | runerror.h | dos.h) echo 1 ;;
  screen.* | frame.cpp | graph.cpp | text_cells.h) echo 2 ;;
  present.* | mouse_queue.* | input.*) echo 3 ;;
  mouse_driver.* | dos.cpp) echo 4 ;;
  end_wait.* | error_shown.h | runerror.cpp) echo 5 ;;
  real.cpp | real_trig.cpp | console_screen.h | console.cpp) echo 6 ;;
  reset.*) echo 7 ;;
  *) echo 0 ;;
  esac
}
# The platform's headers a file includes, by their paths from the root.
platform_includes() {
  { grep -oE "${include}\"platform/[^\"]+\"" "$1" || true; } | sed 's/.*"\([^"]*\)"$/\1/'
}
for f in $core $private; do
  from=$(layer_of "$f")
  if [ "$from" = 0 ]; then
    echo "FAIL: $f has no layer in tests/architecture.sh" >&2
    status=1
    continue
  fi
  for h in $(platform_includes "$f"); do
    [[ $h == platform/backends/* ]] && continue # a failure of its own, above
    to=$(layer_of "$h")
    if [ "$to" -gt "$from" ]; then
      echo "FAIL: $f (layer $from) includes $h, of a higher layer ($to)" >&2
      status=1
    fi
  done
done

# The module a file belongs to: its folder and name without the extension,
# for a header named otherwise the file that defines what it declares.
module_of() {
  local m=${1%.*}
  case $m in
  platform/private/console_screen) m=platform/console ;;
  platform/private/error_shown) m=platform/runerror ;;
  platform/private/text_cells) m=platform/graph ;;
  platform/private/real_round) m=platform/real ;;
  platform/private/*) m=platform/${m##*/} ;;
  esac
  echo "$m"
}
edges=$(for f in $program $core $private $backends; do
  { grep -oE "${include}\"[^\"]+\"" "$f" || true; } | sed 's/.*"\([^"]*\)"$/\1/' |
    while read -r h; do
      [ -f "$h" ] || continue
      a=$(module_of "$f") b=$(module_of "$h")
      [ "$a" != "$b" ] && echo "$a $b"
    done
done)
if ! loop=$(echo "$edges" | tsort 2>&1 >/dev/null) || [ -n "$loop" ]; then
  echo "FAIL: files depend on each other in a circle:" >&2
  echo "$loop" | grep -v 'input contains a loop' | sed 's/^tsort: /  /' | awk '!seen[$0]++' >&2
  status=1
fi
[ "$status" = 0 ] && echo "ok: one way from the program to the backends, the seam holds from both sides, the core's layers one way, and no circles"
exit "$status"
