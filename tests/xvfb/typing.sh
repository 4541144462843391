#!/usr/bin/env bash
# Typing a number as a person does: the window loses the keyboard to another
# one halfway through and gets it back, with no key lost or doubled; a held
# key repeats, and a held Backspace takes the repeats back.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 green=00AA00 magenta=AA00AA white=FFFFFF

# White pixels of the echo in text cell $1 (from 0) of the prompt's row 3.
echo_in_cell() { count_colour $((40 + 24 * $1)) 126 24 48 "$white"; }
focus() {
  if [ -n "$wm" ]; then xdotool windowactivate --sync "$1"; else xdotool windowfocus --sync "$1"; fi
}

start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
win=$(plotter_window)

# k = 12: "1" before the window loses the keyboard, "2" after it has it
# back; the "9" typed meanwhile goes to the other window.
ask_for_line
xdotool type --delay 50 1
xev -geometry 400x300+100+100 -event keyboard >"$work/xev.log" 2>&1 &
xev_pid=$!
other=$(xdotool search --sync --onlyvisible --name "^Event Tester$" | head -n1)
focus "$other"
xdotool type --delay 50 9
focus "$win"
xdotool type --delay 50 "2 0"
xdotool key Return
kill "$xev_pid"
grep -q 'keysym 0x39, 9' "$work/xev.log" || fail "the other window did not get the 9"
# y = 12x passes (1, 12); with "1" or "2" lost or doubled, or the 9 taken, it would not.
wait_pixel "$(screen_x 329)" "$(screen_y 119)" "$green"
[ "$(pixel "$(screen_x 329)" "$(screen_y 229)")" != "$green" ] || fail "y = x drawn, not y = 12x"
echo "ok: focus lost and regained"

# A held 7 repeats; a held Backspace takes every 7 back; then y = x.
ask_for_line
xdotool keydown 7
sleep 1.5
xdotool keyup 7
sleep 0.3
[ "$(echo_in_cell 2)" -gt 0 ] || fail "a held 7 did not repeat"
xdotool keydown BackSpace
sleep 2
xdotool keyup BackSpace
sleep 0.3
for cell in 0 1 2 3 4 5; do
  [ "$(echo_in_cell "$cell")" = 0 ] || fail "cell $cell left after a held Backspace"
done
xdotool type --delay 50 "1 0"
xdotool key Return
wait_pixel "$(screen_x 369)" "$(screen_y 189)" "$green"
echo "ok: key repeat"
