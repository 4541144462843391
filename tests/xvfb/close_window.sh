#!/usr/bin/env bash
# Closing the window from the desktop ends the program with exit code 0:
# Alt+F4 full-screen and in a window, and the window manager's close button.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500

# The close button on the title bar: the rightmost square among the windows
# the manager frames the plotter's window with. Sets button_x, button_y.
close_button() {
  local frame
  frame=$(xwininfo -id "$1" -tree | awk '/Parent window id/ {print $4}')
  # Lines end with "WxH+X+Y  +ABSX+ABSY".
  read -r button_x button_y < <(xwininfo -id "$frame" -tree | awk '
    NF >= 2 && $NF ~ /^\+-?[0-9]+\+-?[0-9]+$/ {
      split($(NF - 1), size, /[x+]/); split($NF, at, /\+/)
      if (size[1] == size[2] && size[1] >= 8 && size[1] <= 40 && at[2] + 0 > best) {
        best = at[2] + 0; x = at[2] + int(size[1] / 2); y = at[3] + int(size[2] / 2)
      }
    }
    END { if (best) print x, y }')
  [ -n "${button_x:-}" ] || fail "no close button on the window's frame"
}

cases=("Alt+F4 full-screen|fullscreen|alt+F4" "Alt+F4 in a window|window|alt+F4")
[ -n "$wm" ] && cases+=("the window manager's close button|window|button")

start_x
for row in "${cases[@]}"; do
  IFS='|' read -r name mode how <<<"$row"
  start_plotter
  wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
  win=$(plotter_window)
  if [ "$mode" = window ]; then
    xdotool key alt+Return
    wait_size "$win" 1920 1440
  fi
  if [ "$how" = button ]; then
    sleep 0.3
    close_button "$win"
    xdotool mousemove "$button_x" "$button_y" click 1
  else
    xdotool key "$how"
  fi
  wait_exit
  [ "$exit_code" = 0 ] || fail "$name: exit code $exit_code"
  echo "ok: $name"
done
