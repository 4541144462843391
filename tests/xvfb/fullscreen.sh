#!/usr/bin/env bash
# Full screen, Alt+Enter to a window and back, and the window resized: the
# picture keeps whole scales on black bars, and a click on the close box of a
# resized window still ends the program.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 blue=0000AA

start_x
start_window
check_full_screen "$win"

# The window: three times the frame fits 2000 x 1500 with any borders, centred.
# The pointer stays over the frame pixel it was on.
at 400 300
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
check_window_at_scale_3

# And back to full screen.
check_back_to_full_screen "$win"

# A window resized to 1500 x 1000 shows the frame at scale 2 at (110, 20).
check_resized_window "$win"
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
