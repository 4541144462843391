# Shared by the window tests under Wine: the session's display and prefix
# (session.bash) and the plotter in them; what they share with the Xvfb tests
# is in ../window.bash. Sourced; the including script sets `set -euo pipefail`
# and passes the plotter's .exe as $1.
plotter=$1
dir=${PLOTTER_WINE_DIR:?PLOTTER_WINE_DIR names the session folder}
wine=${WINE:-wine}
export WINEPREFIX=$dir/prefix WINEDEBUG=-all HOME=$dir/home WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=":$(head -n1 "$dir/display")"
work=$(mktemp -d)
plotter_pid=""
# Waits give up after 100 tries: Wine is slower to answer. Titles are read
# from WM_NAME.
waits=100
title_property=WM_NAME
source "$(dirname "${BASH_SOURCE[0]}")/../window.bash"

cleanup() {
  [ -n "$plotter_pid" ] && kill "$plotter_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The plotter, started in folder $1 (else the case's own), with standard input
# from /dev/null and its output in $work.
start_plotter() {
  local cwd=${1:-$work}
  (cd "$cwd" && exec "$wine" "$plotter") </dev/null >"$work/stdout" 2>"$work/stderr" &
  plotter_pid=$!
}

# The plotter's X windows that are mapped.
find_window() { xdotool search --onlyvisible --class plotter.exe; }

# The plotter has drawn its start-up picture, the axes; the first program with
# a window in the session's prefix takes Wine a while to start, up to a minute
# on a busy machine.
started() {
  wait_pixel "$(screen_x 319)" "$(screen_y 155)" AA5500 300
}
