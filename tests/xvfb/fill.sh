#!/usr/bin/env bash
# Where the largest whole scale leaves the picture small on the screen (the
# frame once on a laptop's 1366 x 768 or 1440 x 900), the picture fills the
# screen's height instead, each screen pixel the area-weighted mean of the
# frame pixels under it, and the pointer reads through the same geometry;
# 1920 x 1080 stays at twice the frame, and PLOTTER_SCALE=whole or --scale=whole
# keeps whole scales. A window resized below the frame's size (nothing stops
# it on a bare display) shows the whole picture reduced the same way; a window
# manager keeps it to the frame's size.
#
# The frame itself is taken from the screen at scale 1; what each screen must
# show is made from it by ImageMagick alone: each frame pixel repeated n times,
# then the mean of each d x d block (a scale of n / d, weighted by area).
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 black=000000

# The plotter on a fresh screen of $1, with the environment's PLOTTER_SCALE
# set to $2 (empty: unset) and the arguments after.
on_screen() {
  local size=$1 scale=$2
  shift 2
  if [ -n "$plotter_pid" ]; then
    kill "$plotter_pid" 2>/dev/null || true
    wait "$plotter_pid" 2>/dev/null || true
    plotter_pid=""
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  start_x "$size"
  if [ -n "$scale" ]; then
    PLOTTER_SCALE=$scale "$plotter" "$@" </dev/null >"$work/stdout" 2>"$work/stderr" &
  else
    env -u PLOTTER_SCALE "$plotter" "$@" </dev/null >"$work/stdout" 2>"$work/stderr" &
  fi
  plotter_pid=$!
}

# The drawn arrow onto frame pixel (0, 0), from screen point ($1, $2) over a
# bar or the window's corner.
arrow_home() {
  xdotool mousemove $(($1 + 8)) $(($2 + 8))
  sleep 0.2
  xdotool mousemove "$1" "$2"
}

# The frame scaled by $2 / $3 as ImageMagick weighs it, into $1.
weighted() {
  local w=$((640 * $2 / $3)) h=$((480 * $2 / $3))
  convert "$work/frame.png" -sample "$((640 * $2))x480!" -scale "${w}x480!" \
    -sample "${w}x$((480 * $2))!" -scale "${w}x${h}!" "$1"
}

# Waits until the screen's rectangle $2 x $3 at ($4, $5) is picture $1, each
# channel within 1 %; the last count of pixels that differ is in $differ.
wait_shows() {
  for _ in $(seq 50); do
    import -window root "$work/screen.png" 2>/dev/null || true
    convert "$work/screen.png" -crop "$2x$3+$4+$5" +repage "$work/crop.png"
    differ=$(compare -metric AE -fuzz 1% "$work/crop.png" "$1" null: 2>&1 || true)
    [ "$differ" = 0 ] && return 0
    kill -0 "$plotter_pid" 2>/dev/null || fail "plotter ended early: $(cat "$work/stderr")"
    sleep 0.2
  done
  return 1
}

# 1366 x 768 with PLOTTER_SCALE=whole: the frame once at (363, 144), on bars;
# the frame is taken from there.
on_screen 1366x768 whole
wait_pixel $((363 + 319)) $((144 + 155)) "$brown"
arrow_home 0 0
sleep 0.5
for p in "362 300" "1003 300" "700 143" "700 624"; do
  read -r x y <<<"$p"
  [ "$(pixel "$x" "$y")" = "$black" ] || fail "PLOTTER_SCALE=whole: no bar at ($x, $y)"
done
import -window root "$work/screen.png"
convert "$work/screen.png" -crop 640x480+363+144 +repage "$work/frame.png"
echo "ok: PLOTTER_SCALE=whole keeps the frame once at 1366 x 768"

# 1366 x 768 as it comes: 1024 x 768 at (171, 0), 1.6 screen pixels a frame pixel.
weighted "$work/1366.png" 8 5
on_screen 1366x768 ""
win=$(plotter_window)
wait_pixel 100 300 "$black"
arrow_home 0 0
wait_shows "$work/1366.png" 1024 768 171 0 ||
  fail "1366 x 768: $differ pixels differ from the frame weighted to 1024 x 768 at (171, 0)"
[ "$(pixel 170 300)" = "$black" ] && [ "$(pixel 1195 300)" = "$black" ] ||
  fail "1366 x 768: no bars beside the picture"
echo "ok: 1366 x 768 filled, 1024 x 768 weighted by area"

# The pointer through the same geometry: the system pointer over the bars
# only, and the close box (frame pixels 190 to 200 across, 0 to 10 down)
# where the picture shows it.
visible() { "$xact" "$@" cursor-visible 200 >/dev/null; }
hidden() { "$xact" "$@" cursor-hidden 200 >/dev/null; }
visible move 170 300 || fail "1366 x 768: no pointer over the left bar's last column"
hidden move 171 300 || fail "1366 x 768: the system pointer shows over the picture's first column"
hidden move 1194 300 || fail "1366 x 768: the system pointer shows over the picture's last column"
visible move 1195 300 || fail "1366 x 768: no pointer over the right bar's first column"
echo "ok: 1366 x 768: the pointer over the picture and the bars"

# Alt+Enter gives the window of the frame's size as before; resized by the
# person to 1024 x 768 it is filled as the screen was, and to 400 x 300 the
# whole picture shows, reduced.
xdotool key alt+Return
wait_size "$win" 640 480
# All of it on the screen, for the screenshots.
xdotool windowmove "$win" 100 0
xdotool windowsize "$win" 1024 768
wait_size "$win" 1024 768
arrow_home "$win_x" "$win_y"
wait_shows "$work/1366.png" 1024 768 "$win_x" "$win_y" ||
  fail "a window of 1024 x 768: $differ pixels differ from the frame weighted to its size"
echo "ok: a window resized to 1024 x 768 filled"
if [ -n "$wm" ]; then
  # A window manager keeps the window to the frame's size.
  xdotool windowsize "$win" 400 300
  wait_size "$win" 640 480
  close_x=$((win_x + 195)) close_y=$((win_y + 5))
  echo "ok: the window manager keeps the window at 640 x 480"
else
  weighted "$work/400.png" 5 8
  xdotool windowsize "$win" 400 300
  wait_size "$win" 400 300
  arrow_home "$win_x" "$win_y"
  wait_shows "$work/400.png" 400 300 "$win_x" "$win_y" ||
    fail "a window of 400 x 300: $differ pixels differ from the frame weighted to 400 x 300"
  echo "ok: a window of 400 x 300 shows the whole picture, weighted by area"
  # The close box at 0.625 window pixels a frame pixel.
  close_x=$((win_x + 122)) close_y=$((win_y + 3))
fi
xdotool mousemove "$close_x" "$close_y" click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box of the ${win_w} x $win_h window"
echo "ok: the close box of the ${win_w} x $win_h window"

# 1440 x 900: --scale=fill, over PLOTTER_SCALE=whole; 1200 x 900 at (120, 0).
weighted "$work/1440.png" 15 8
on_screen 1440x900 whole --scale=fill
wait_pixel 60 300 "$black"
arrow_home 0 0
wait_shows "$work/1440.png" 1200 900 120 0 ||
  fail "1440 x 900: $differ pixels differ from the frame weighted to 1200 x 900 at (120, 0)"
xdotool mousemove $((120 + 195 * 15 / 8 + 1)) 10 click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box at 1440 x 900"
echo "ok: 1440 x 900 filled, 1200 x 900 weighted by area; --scale=fill"

# 1920 x 1080 as it comes: twice the frame, each frame pixel a 2 x 2 square.
convert "$work/frame.png" -sample 1280x960! "$work/1920.png"
on_screen 1920x1080 ""
wait_pixel 100 500 "$black"
arrow_home 0 0
wait_shows "$work/1920.png" 1280 960 320 60 ||
  fail "1920 x 1080: $differ pixels differ from the frame at twice its size at (320, 60)"
echo "ok: 1920 x 1080 at twice the frame"
