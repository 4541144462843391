#!/usr/bin/env bash
# A person's first plot: a click after a pause brings the menu, a click on
# y=k*x+b its prompt; typed digits echo on the screen and Backspace takes them
# back; "1 0" and Enter draw y = x; Alt+F4 ends the program with 0.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
green=00AA00 white=FFFFFF

# White pixels of the echo in text cell $1 (from 0) of the prompt's row.
echo_in_cell() { count_colour $((40 + 24 * $1)) 126 24 48 "$white"; }

start_plotter
started
sleep 2
# Held until the panel shows, then y=k*x+b held until its prompt shows.
ask_for_line
echo "ok: the menu and the prompt"

xdotool type --delay 80 7
for _ in $(seq 25); do [ "$(echo_in_cell 0)" -gt 0 ] && break; sleep 0.2; done
[ "$(echo_in_cell 0)" -gt 0 ] || fail "no echo of the 7"
xdotool key BackSpace
for _ in $(seq 25); do [ "$(echo_in_cell 0)" = 0 ] && break; sleep 0.2; done
[ "$(echo_in_cell 0)" = 0 ] || fail "Backspace left the 7"
echo "ok: the echo and Backspace"

xdotool type --delay 80 "1 0"
xdotool key Return
# y = x passes frame pixel (369, 189); y = 7x would not.
wait_pixel "$(screen_x 369)" "$(screen_y 189)" "$green"
echo "ok: y = x drawn"

xdotool key alt+F4
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after Alt+F4"
echo "ok: Alt+F4 ends with 0"
