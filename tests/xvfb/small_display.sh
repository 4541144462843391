#!/usr/bin/env bash
# On a display no larger than the frame, the window Alt+Enter opens is the
# frame's size with its title bar and the panel's corner on the screen (the
# bottom is cut off instead), and the close box works there.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500

start_x 640x480
start_plotter
wait_pixel 319 155 "$brown"
win=$(plotter_window)
xdotool key alt+Return
wait_size "$win" 640 480
window_borders "$win"
[ "$win_x,$win_y" = "$border_left,$border_top" ] ||
  fail "window at ($win_x, $win_y), borders $border_left, $border_top"
wait_pixel $((win_x + 319)) $((win_y + 155)) "$brown"
xdotool mousemove $((win_x + 195)) $((win_y + 5)) click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
echo ok
