#!/usr/bin/env bash
# A decimal comma at a prompt: the run-time error's message shows over the
# picture within 200 ms of Enter, the window stays, its title says the program
# has ended, and the next key ends it with the error's code.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
white=FFFFFF

start_x
start_and_ask_again
xdotool type --delay 50 "0,5 1"
# The message's "R" on text row 4: its top stroke at frame pixel (1, 50),
# which is the panel's green until then.
"$xact" key Return wait "$(screen_x 1)" "$(screen_y 50)" "$white" 200 >"$work/xact.log" ||
  fail "no message on the screen: $(cat "$work/xact.log")"
grep -q '^Runtime error 106 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.$' "$work/stdout" ||
  fail "standard output: $(cat "$work/stdout")"
echo "ok: the message on the screen, $(cat "$work/xact.log")"

check_picture_stays 1 message
title=$(xprop -id "$win" _NET_WM_NAME 2>/dev/null || xprop -id "$win" WM_NAME)
case "$title" in
  *106*) ;;
  *) fail "the title does not say how it ended: $title" ;;
esac
echo "ok: the picture stays, titled $title"

check_key_answers 0.3 message 106
echo "ok: a key ends it with 106"
