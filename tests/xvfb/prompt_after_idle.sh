#!/usr/bin/env bash
# A new user's first plot, as a person does it: the plotter left alone for
# three seconds, one click on y=k*x+b and the hand off the mouse, then the
# numbers typed at a person's pace with the mouse moved between some keys.
# The caption, the prompt and the echo of every key must be on the screen
# within 200 ms.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
[ -n "$xact" ] || fail "no xact given"

magenta=AA00AA white=FFFFFF green=00AA00
# at X Y: the screen place of frame pixel (X, Y)
at() { echo "$(screen_x "$1") $(screen_y "$2")"; }

# key | a pixel of its echo in text row 3 (frame pixels; a blank draws nothing)
keys=("0|0 36" "period|11 42" "5|16 34" "space|" "1|35 34")

start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" AA5500
# Clicks as short as a tool's (press and release at once) and a little longer.
for hold in 0 2 5; do
  sleep 3
  # A pixel of the caption "y=k*x+b", then the "В" of the prompt.
  "$xact" move $(at 15 35) press sleep $hold release \
    wait $(at 17 1) $magenta 200 wait $(at 1 10) $magenta 200 ||
    fail "button held $hold ms: no caption or prompt within 200 ms of the click"
  sleep 1
  n=0
  for k in "${keys[@]}"; do
    IFS='|' read -r sym place <<<"$k"
    if [ -n "$place" ]; then
      "$xact" key "$sym" wait $(at $place) $white 200 ||
        fail "button held $hold ms: echo of $sym not shown within 200 ms"
    else
      "$xact" key "$sym"
    fi
    n=$((n + 1))
    # The hand goes back to the mouse now and then; the pointer stays off the panel.
    [ $((n % 2)) = 0 ] && "$xact" move $(at $((300 + 20 * n)) 300)
    sleep 0.3
  done
  # Enter: the line y = 0.5x + 1 is drawn (at x = 6, y = 4) and the menu goes.
  "$xact" key Return wait $(at 379 199) $green 1000 || fail "the line was not drawn"
done
"$xact" click $(at 195 5)
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
echo ok
