#!/usr/bin/env bash
# A decimal comma at a prompt: the run-time error's message shows over the
# picture within 200 ms of Enter, the window stays, its title says the program
# has ended, and the next key ends it with the error's code.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 green=00AA00 magenta=AA00AA white=FFFFFF


start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
win=$(plotter_window)

ask_for_line
xdotool type --delay 50 "1 0"
xdotool key Return
wait_pixel "$(screen_x 369)" "$(screen_y 189)" "$green"

ask_for_line
xdotool type --delay 50 "0,5 1"
# The message's "R" on text row 4: its top stroke at frame pixel (1, 50),
# which is the panel's green until then.
"$xact" key Return wait "$(screen_x 1)" "$(screen_y 50)" "$white" 200 >"$work/xact.log" ||
  fail "no message on the screen: $(cat "$work/xact.log")"
grep -q '^Runtime error 106 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.$' "$work/stdout" ||
  fail "standard output: $(cat "$work/stdout")"
echo "ok: the message on the screen, $(cat "$work/xact.log")"

sleep 1
kill -0 "$plotter_pid" 2>/dev/null || fail "the window went before the message was answered"
[ "$(pixel "$(screen_x 369)" "$(screen_y 189)")" = "$green" ] || fail "the curve is gone"
title=$(xprop -id "$win" _NET_WM_NAME 2>/dev/null || xprop -id "$win" WM_NAME)
case "$title" in
  *106*) ;;
  *) fail "the title does not say how it ended: $title" ;;
esac
echo "ok: the picture stays, titled $title"

xdotool mousemove "$(screen_x 400)" "$(screen_y 300)"
sleep 0.3
kill -0 "$plotter_pid" 2>/dev/null || fail "a move answered the message"
xdotool key q
wait_exit
[ "$exit_code" = 106 ] || fail "exit code $exit_code after the answer"
echo "ok: a key ends it with 106"
