#!/usr/bin/env bash
# The black bars around the picture are not part of it: a click there does
# nothing, though the pointer's position stays clamped to the picture's edge,
# and a press that began inside still ends when released over a bar.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500

# A signature of the readout under the panel, frame pixels (0, 110)-(78, 120).
readout() {
  import -window root "$work/readout.png"
  convert "$work/readout.png" -crop 237x33+40+360 +repage -format '%#' info:
}

start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"

# In the bar above the close box (the frame begins at screen row 30), then
# in the bar left of the back box.
for place in "$(screen_x 195) 10" "20 $(screen_y 95)"; do
  read -r x y <<<"$place"
  xdotool mousemove "$x" "$y" click 1
  sleep 0.5
  kill -0 "$plotter_pid" 2>/dev/null || fail "a click at ($x, $y) in a bar ended the program"
done
echo "ok: clicks in the bars"

# Held in the field, the readout shows where; released over the right bar;
# the pointer then moves in the field with no button down, and the readout
# must stay as it was.
blank=$(readout)
at 400 300
xdotool mousedown 1
for _ in $(seq 50); do [ "$(readout)" != "$blank" ] && break; sleep 0.1; done
[ "$(readout)" != "$blank" ] || fail "no readout while held in the field"
xdotool mousemove 1990 "$(screen_y 300)"
sleep 0.3
xdotool mouseup 1
sleep 0.3
at 450 350
sleep 0.5
released=$(readout)
at 300 200
sleep 0.5
[ "$(readout)" = "$released" ] || fail "the button stayed down after a release over the bar"
echo "ok: a release over a bar ends the press"

at 195 5
xdotool click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
echo "ok: the close box"
