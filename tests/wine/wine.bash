# Shared by the window tests under Wine: the session's display and prefix
# (session.bash), the plotter in them, screenshots. Sourced; the including
# script sets `set -euo pipefail` and passes the plotter's .exe as $1.
plotter=$1
dir=${PLOTTER_WINE_DIR:?PLOTTER_WINE_DIR names the session folder}
wine=${WINE:-wine}
export WINEPREFIX=$dir/prefix WINEDEBUG=-all HOME=$dir/home WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=":$(head -n1 "$dir/display")"
work=$(mktemp -d)
plotter_pid=""

cleanup() {
  [ -n "$plotter_pid" ] && kill "$plotter_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The plotter, started in folder $1 (else the case's own), with standard input
# from /dev/null and its output in $work.
start_plotter() {
  local cwd=${1:-$work}
  (cd "$cwd" && exec "$wine" "$plotter") </dev/null >"$work/stdout" 2>"$work/stderr" &
  plotter_pid=$!
}

# The colour of screen pixel (x, y) as RRGGBB.
pixel() {
  import -window root "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | tr -d '#'
}

# Waits up to ~20 s (or $4 tries of 0.2 s) until screen pixel (x, y) has colour $3.
wait_pixel() {
  local got=""
  for _ in $(seq "${4:-100}"); do
    got=$(pixel "$1" "$2" || true)
    [ "$got" = "$3" ] && return 0
    kill -0 "$plotter_pid" 2>/dev/null || fail "plotter ended early: $(cat "$work/stdout" "$work/stderr" "$work/console" 2>/dev/null)"
    sleep 0.2
  done
  fail "pixel ($1, $2) is $got, not $3"
}

# Waits up to ~10 s for the plotter to end; sets exit_code.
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

# Where frame pixel (x, y) shows on the 2000 x 1500 screen in full screen:
# scale 3, bars of 40 columns left and right and 30 rows above and below; the
# middle of the 3 x 3 block.
screen_x() { echo $((40 + 3 * $1 + 1)); }
screen_y() { echo $((30 + 3 * $1 + 1)); }
at() { xdotool mousemove "$(screen_x "$1")" "$(screen_y "$2")"; }

# The plotter's X window, once it is mapped.
plotter_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --class plotter.exe 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window of the plotter"
}

# The window's place and size on the screen: sets win_x, win_y, win_w, win_h.
window_geometry() {
  eval "$(xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {print "win_x=" $NF}
    /Absolute upper-left Y/ {print "win_y=" $NF}
    /Width:/ {print "win_w=" $NF}
    /Height:/ {print "win_h=" $NF}')"
}

# Waits until window $1 is $2 x $3 and stays where it is for a moment.
wait_size() {
  local last=""
  for _ in $(seq 60); do
    window_geometry "$1"
    if [ "$win_w" = "$2" ] && [ "$win_h" = "$3" ]; then
      [ "$last" = "$win_x,$win_y" ] && return 0
      last="$win_x,$win_y"
    fi
    sleep 0.15
  done
  fail "window is ${win_w}x$win_h at ($win_x, $win_y), not $2x$3"
}

# The plotter has drawn its start-up picture, the axes; the first program with
# a window in the session's prefix takes Wine a while to start, up to a minute
# on a busy machine.
started() {
  wait_pixel "$(screen_x 319)" "$(screen_y 155)" AA5500 300
}
