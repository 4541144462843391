# Shared by the window tests: a private X server, the plotter in it, screenshots.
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

cleanup() {
  # A plotter a case stopped takes the TERM only once it runs again.
  [ -n "$plotter_pid" ] && kill -CONT "$plotter_pid" 2>/dev/null && kill "$plotter_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on a display number it picks itself and exports DISPLAY. The screen
# is larger than twice the frame, so a window that is not full-screen shows,
# unless a size is given ($1, WIDTHxHEIGHT).
start_x() {
  Xvfb -displayfd 3 -screen 0 "${1:-2000x1500}x24" -nolisten tcp 3>"$work/display" \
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

# The colour of screen pixel (x, y) as RRGGBB.
pixel() {
  import -window root "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | tr -d '#'
}

# Waits up to ~10 s until screen pixel (x, y) has colour $3.
wait_pixel() {
  local got=""
  for _ in $(seq 50); do
    got=$(pixel "$1" "$2" || true)
    [ "$got" = "$3" ] && return 0
    kill -0 "$plotter_pid" 2>/dev/null || fail "plotter ended early: $(cat "$work/stdout" "$work/stderr")"
    sleep 0.2
  done
  fail "pixel ($1, $2) is $got, not $3"
}

# Waits up to ~10 s for the plotter to end; sets exit_code to its exit code.
# Not for $(...): only the shell that started the plotter can wait for it.
wait_exit() {
  for _ in $(seq 100); do
    if ! kill -0 "$plotter_pid" 2>/dev/null; then
      exit_code=0
      wait "$plotter_pid" || exit_code=$?
      plotter_pid=""
      return 0
    fi
    sleep 0.1
  done
  fail "plotter did not end"
}

# Where frame pixel (x, y) shows on the 2000 x 1500 screen: scale 3, bars of 40
# columns left and right and 30 rows above and below; the middle of the 3 x 3 block.
screen_x() { echo $((40 + 3 * $1 + 1)); }
screen_y() { echo $((30 + 3 * $1 + 1)); }

# The pointer onto frame pixel ($1, $2).
at() { xdotool mousemove "$(screen_x "$1")" "$(screen_y "$2")"; }

# y=k*x+b from page 1, the button held until the menu and then the prompt
# show: the plotter reads its numbers then.
ask_for_line() {
  at 150 60
  xdotool mousedown 1
  wait_pixel "$(screen_x 10)" "$(screen_y 35)" AA5500
  xdotool mouseup 1
  at 15 35
  xdotool mousedown 1
  wait_pixel "$(screen_x 1)" "$(screen_y 10)" AA00AA
  xdotool mouseup 1
}

# The plotter's window, once it is mapped.
plotter_window() {
  local id=""
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --pid "$plotter_pid" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window of the plotter"
}

# The window's place and size on the screen, inside its borders: sets win_x,
# win_y, win_w, win_h.
window_geometry() {
  eval "$(xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {print "win_x=" $NF}
    /Absolute upper-left Y/ {print "win_y=" $NF}
    /Width:/ {print "win_w=" $NF}
    /Height:/ {print "win_h=" $NF}')"
}

# How many pixels of colour $5 (RRGGBB) the screen rectangle ($1, $2) $3 x $4 holds.
count_colour() {
  import -window root "$work/count.png" 2>/dev/null || return 1
  convert "$work/count.png" -crop "$3x$4+$1+$2" -depth 8 txt:- | grep -c "#$5" || true
}

# Waits until window $1 is $2 x $3 (inside its borders) and stays where it is
# for a moment, as a window manager may move it after resizing; sets its geometry.
wait_size() {
  local last=""
  for _ in $(seq 50); do
    window_geometry "$1"
    if [ "$win_w" = "$2" ] && [ "$win_h" = "$3" ]; then
      [ "$last" = "$win_x,$win_y" ] && return 0
      last="$win_x,$win_y"
    fi
    sleep 0.15
  done
  fail "window is ${win_w}x$win_h at ($win_x, $win_y), not $2x$3"
}

# The borders the window manager draws around window $1: sets border_left,
# border_right, border_top, border_bottom (0 without a window manager).
window_borders() {
  border_left=0 border_right=0 border_top=0 border_bottom=0
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] && IFS=, read -r border_left border_right border_top border_bottom <<<"$extents"
  return 0
}
