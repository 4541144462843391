#!/usr/bin/env bash
# Ctrl+C in the window at a prompt: "^C" shows after what was typed, the
# picture and the pointer stay, the title says how the program ended, and a
# key then ends it with 255. Ctrl+Break at the menu does so at the next prompt.
# (An interrupt from the terminal ends at once: interrupt.sh.)
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
white=FFFFFF

# White pixels of the echo in text cell $1 (from 0) of the prompt's row 3.
echo_in_cell() { count_colour $((40 + 24 * $1)) 126 24 48 "$white"; }
# Waits up to ~10 s for "^C" in cells 2 and 3, after "12".
wait_break_echo() {
  for _ in $(seq 50); do
    [ "$(echo_in_cell 2)" -gt 0 ] && [ "$(echo_in_cell 3)" -gt 0 ] && return 0
    kill -0 "$plotter_pid" 2>/dev/null || fail "the window went at the Break"
    sleep 0.2
  done
  fail "no ^C on the screen"
}

export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES
start_x
start_and_ask_again
xdotool type --delay 50 12
xdotool key ctrl+c
wait_break_echo
check_picture_stays 0.5 Break
title=$(xprop -id "$win" _NET_WM_NAME 2>/dev/null || xprop -id "$win" WM_NAME)
case "$title" in
  *"interrupted (Ctrl+C), exit code 255"*) ;;
  *) fail "the title does not say how it ended: $title" ;;
esac
# The pointer shows again over the field and follows the mouse.
at 400 300
wait_pixel "$(screen_x 402)" "$(screen_y 305)" "$white"
kill -0 "$plotter_pid" 2>/dev/null || fail "a move answered the Break"
echo "ok: ^C over the picture, the pointer back, titled $title"
xdotool key q
wait_exit
[ "$exit_code" = 255 ] || fail "exit code $exit_code after the answer"
[ ! -s "$work/stdout" ] || fail "printed $(cat "$work/stdout")"
echo "ok: a key ends it with 255"

# Ctrl+Break at the menu ends the next prompt the same way, the title in
# Russian under a Russian locale; a press answers.
export LANG=ru_RU.UTF-8 LANGUAGE=
start_window
xdotool key ctrl+Pause
sleep 0.3
ask_for_line
count=0
for _ in $(seq 50); do
  count=$(count_colour 40 126 48 48 "$white")
  [ "$count" -gt 0 ] && break
  sleep 0.2
done
[ "$count" -gt 0 ] || fail "no ^C at the prompt after Ctrl+Break at the menu"
kill -0 "$plotter_pid" 2>/dev/null || fail "the window went at the prompt"
title=$(LANG=C.UTF-8 xprop -id "$win" _NET_WM_NAME)
[[ $title == *"Графопостроитель — программа прервана (Ctrl+C), код 255"* ]] ||
  fail "the title in Russian: $title"
at 400 300
xdotool click 1
wait_exit
[ "$exit_code" = 255 ] || fail "exit code $exit_code after a press"
echo "ok: Ctrl+Break at the menu, then a prompt; a press ends it with 255"
