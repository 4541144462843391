#!/usr/bin/env bash
# Full screen, Alt+Enter to a window and back, and the window resized: the
# picture keeps whole scales on black bars, and a click on the close box of a
# resized window still ends the program.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 blue=0000AA black=000000

start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
win=$(plotter_window)
window_geometry "$win"
[ "$win_x,$win_y,$win_w,$win_h" = "0,0,2000,1500" ] ||
  fail "full screen is ${win_w}x$win_h at ($win_x, $win_y)"

# The window: three times the frame fits 2000 x 1500 with any borders, centred.
# The pointer stays over the frame pixel it was on.
xdotool mousemove "$(screen_x 400)" "$(screen_y 300)"
sleep 0.3
xdotool key alt+Return
wait_size "$win" 1920 1440
window_borders "$win"
want_x=$((border_left + (2000 - border_left - border_right - 1920) / 2))
want_y=$((border_top + (1500 - border_top - border_bottom - 1440) / 2))
for _ in $(seq 30); do
  window_geometry "$win"
  [ "$win_x,$win_y" = "$want_x,$want_y" ] && break
  sleep 0.1
done
[ "$win_x,$win_y" = "$want_x,$want_y" ] || fail "window at ($win_x, $win_y), not ($want_x, $want_y)"
# Frame pixel (x, y) in the window at scale 3, no bars.
wx() { echo $((win_x + 3 * $1 + 1)); }
wy() { echo $((win_y + 3 * $1 + 1)); }
wait_pixel "$(wx 319)" "$(wy 155)" "$brown"
pointer=$(xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1,\2/')
[ "$pointer" = "$(wx 400),$(wy 300)" ] || fail "pointer at ($pointer), not on frame pixel (400, 300)"
[ "$(pixel "$(wx 0)" "$(wy 0)")" = "$blue" ] || fail "window's top left is not the frame's"
[ "$(pixel "$(wx 639)" "$(wy 479)")" = "$blue" ] || fail "window's bottom right is not the frame's"

# And back to full screen.
xdotool key alt+Return
wait_size "$win" 2000 1500
[ "$win_x,$win_y" = "0,0" ] || fail "full screen at ($win_x, $win_y)"
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
[ "$(pixel 20 750)" = "$black" ] || fail "left bar in full screen"

# A window resized to 1500 x 1000 shows the frame at scale 2 at (110, 20).
xdotool key alt+Return
wait_size "$win" 1920 1440
xdotool windowsize "$win" 1500 1000
wait_size "$win" 1500 1000
wx() { echo $((win_x + 110 + 2 * $1)); }
wy() { echo $((win_y + 20 + 2 * $1)); }
wait_pixel "$(wx 319)" "$(wy 155)" "$brown"
[ "$(pixel "$(wx 318)" "$(wy 155)")" = "$blue" ] || fail "axis not at scale 2"
[ "$(pixel $((win_x + 50)) $((win_y + 500)))" = "$black" ] || fail "left bar of the resized window"
[ "$(pixel $((win_x + 750)) $((win_y + 10)))" = "$black" ] || fail "top bar of the resized window"
[ "$(pixel "$(wx 0)" "$(wy 0)")" = "$blue" ] || fail "resized window's frame corner"

# Not below the frame's size, where a window manager keeps to the window's hints.
if [ -n "$wm" ]; then
  xdotool windowsize "$win" 300 200
  sleep 0.5
  window_geometry "$win"
  [ "$win_w" -ge 640 ] && [ "$win_h" -ge 480 ] || fail "window shrank to ${win_w}x$win_h"
  xdotool windowsize "$win" 1500 1000
  wait_size "$win" 1500 1000
fi

# Maximised, the window is larger than 1920 x 1440 and the frame at scale 3 again.
if [ -n "$wm" ]; then
  wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
  for _ in $(seq 50); do
    window_geometry "$win"
    [ "$win_w" -gt 1500 ] && [ "$win_h" -ge 1440 ] && break
    sleep 0.1
  done
  [ "$win_w" -gt 1500 ] && [ "$win_h" -ge 1440 ] || fail "not maximised: ${win_w}x$win_h"
  wait_size "$win" "$win_w" "$win_h"
  mx() { echo $((win_x + (win_w - 1920) / 2 + 3 * $1 + 1)); }
  my() { echo $((win_y + (win_h - 1440) / 2 + 3 * $1 + 1)); }
  wait_pixel "$(mx 319)" "$(my 155)" "$brown"
  [ "$(pixel "$(mx 318)" "$(my 155)")" = "$blue" ] || fail "maximised: axis not at scale 3"
  wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz
  wait_size "$win" 1500 1000
  wait_pixel "$(wx 319)" "$(wy 155)" "$brown"
fi

# The close box, frame pixels (190, 0)-(200, 10), through the new geometry.
xdotool mousemove "$(wx 195)" "$(wy 5)" click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
echo ok
