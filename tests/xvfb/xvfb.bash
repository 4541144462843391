# Shared by the window tests: a private X server and the plotter in it; what
# they share with the Wine tests is in ../window.bash.
# Sourced; the including script sets `set -euo pipefail` and passes the plotter as $1
# and build/xact as $2.
# With XVFB_WM=openbox the X server gets Debian's openbox as its window manager.
#
# A script says on which displays it runs with a line "# runs on: bare openbox"
# (both when it says nothing); CMake makes a test xvfb.NAME of the bare one and
# openbox.NAME of the other.

plotter=$1
xact=${2:-}
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
plotter_pid=""
wm=${XVFB_WM:-}
# The plotter's own messages in English, whatever the machine's locale is
# (language.sh sets the locales it tests).
export LANGUAGE=en
# Waits give up after 50 tries; titles are read as UTF-8.
waits=50
title_property=_NET_WM_NAME
source "$(dirname "${BASH_SOURCE[0]}")/../window.bash"

cleanup() {
  # A plotter a case stopped takes the TERM only once it runs again.
  [ -n "$plotter_pid" ] && kill -CONT "$plotter_pid" 2>/dev/null && kill "$plotter_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb on a display number it picks itself and exports DISPLAY. The screen
# is larger than twice the frame, so a window that is not full-screen shows,
# unless a size is given ($1, WIDTHxHEIGHT). XVFB_ARGS adds arguments of its own.
start_x() {
  # shellcheck disable=SC2086 # XVFB_ARGS is a list of arguments
  Xvfb -displayfd 3 -screen 0 "${1:-2000x1500}x24" -nolisten tcp ${XVFB_ARGS:-} 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if [ -s "$work/display" ]; then
      export DISPLAY=":$(head -n1 "$work/display")"
      if xdpyinfo >/dev/null 2>&1; then
        [ -z "$wm" ] || start_wm
        return 0
      fi
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/xvfb.log" >&2
  fail "Xvfb did not start"
}

# The window manager, once it has announced itself on the root window.
# Now and then openbox fails to open a display that has just answered; it gets
# two more tries.
start_wm() {
  [ "$wm" = openbox ] || fail "unknown window manager '$wm'"
  for _ in 1 2 3; do
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$wm_pid" 2>/dev/null && break
    sleep 0.2
  done
  cat "$work/wm.log" >&2
  fail "openbox did not start"
}

start_plotter() {
  "$plotter" </dev/null >"$work/stdout" 2>"$work/stderr" &
  plotter_pid=$!
}

# The start-up picture is drawn: the vertical axis.
started() { wait_pixel "$(screen_x 319)" "$(screen_y 155)" AA5500; }
# The mapped windows of the plotter's process.
find_window() { xdotool search --onlyvisible --pid "$plotter_pid"; }

# The borders the window manager draws around window $1: sets border_left,
# border_right, border_top, border_bottom (0 without a window manager).
window_borders() {
  border_left=0 border_right=0 border_top=0 border_bottom=0
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] && IFS=, read -r border_left border_right border_top border_bottom <<<"$extents"
  return 0
}
