#!/usr/bin/env bash
# Clicks made while a plotter reads its numbers are not replayed after it: a
# double click on an item asks once, and a click on the close box during the
# prompt does not end the program once the curve is drawn.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
[ -n "$xact" ] || fail "no xact given"

magenta=AA00AA green=00AA00 blue=0000AA
at() { echo "$(screen_x "$1") $(screen_y "$2")"; }

# The numbers for y = x, then the line must be drawn and the panel left blank:
# a replayed click would bring a second prompt (a green panel) or the end.
plot_and_check() {
  sleep 0.3
  xdotool type --delay 120 "1 0"
  "$xact" key Return wait $(at 369 189) $green 2000 || fail "$1: the line was not drawn"
  sleep 0.5
  kill -0 "$plotter_pid" 2>/dev/null || fail "$1: the program ended"
  [ "$(pixel "$(screen_x 150)" "$(screen_y 60)")" = $blue ] || fail "$1: the panel is not blank"
}

start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" AA5500
sleep 1

"$xact" move $(at 15 35) press sleep 3 release sleep 80 press sleep 3 release \
  wait $(at 1 10) $magenta 500 || fail "double click: no prompt"
plot_and_check "double click"

"$xact" click $(at 15 35) wait $(at 1 10) $magenta 500 || fail "close box: no prompt"
sleep 0.2
"$xact" click $(at 195 5)
plot_and_check "close box during the prompt"

"$xact" click $(at 15 35) wait $(at 1 10) $magenta 500 || fail "y=sqr(x): no prompt"
sleep 0.2
"$xact" click $(at 15 15)
plot_and_check "y=sqr(x) during the prompt"
# The parabola at x = 2 would be red.
[ "$(pixel "$(screen_x 339)" "$(screen_y 199)")" != AA0000 ] || fail "the parabola was drawn"

"$xact" click $(at 195 5)
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
echo ok
