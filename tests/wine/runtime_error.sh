#!/usr/bin/env bash
# A decimal comma at a prompt: the run-time error's message is drawn over the
# picture and written to standard output, the window stays and its title says
# the program has ended, a move does not end it and a key does, with 106. The
# place the message gives is the failing call's offset in the .exe: addr2line
# finds a function of the program there.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
brown=AA5500 green=00AA00 magenta=AA00AA white=FFFFFF

ask_for_line() {
  at 150 60
  xdotool mousedown 1
  wait_pixel "$(screen_x 10)" "$(screen_y 35)" "$brown"
  xdotool mouseup 1
  at 15 35
  xdotool mousedown 1
  wait_pixel "$(screen_x 1)" "$(screen_y 10)" "$magenta"
  xdotool mouseup 1
}

start_plotter
started
win=$(plotter_window)
ask_for_line
xdotool type --delay 50 "1 0"
xdotool key Return
wait_pixel "$(screen_x 369)" "$(screen_y 189)" "$green"

ask_for_line
xdotool type --delay 50 "0,5 1"
xdotool key Return
# The message's "R" on text row 4: its top stroke at frame pixel (1, 50).
wait_pixel "$(screen_x 1)" "$(screen_y 50)" "$white"
for _ in $(seq 20); do [ -s "$work/stdout" ] && break; sleep 0.1; done
# One line, ended by CR LF in the file.
line=$(cat -A "$work/stdout")
[[ $line =~ ^Runtime\ error\ 106\ at\ ([0-9A-F]{4}):([0-9A-F]{4})\.\^M\$$ ]] || fail "standard output: $line"
echo "ok: the message on the screen and on standard output"

base=$(x86_64-w64-mingw32-objdump -p "$plotter" | awk '/^ImageBase/ {print $2}')
place=$(printf '0x%x' $((16#$base + 16#${BASH_REMATCH[1]}${BASH_REMATCH[2]})))
found=$(x86_64-w64-mingw32-addr2line -f -e "$plotter" "$place" | tr '\n' ' ')
[[ $found == *"/work/"* || $found == *".cpp:"* ]] || fail "addr2line at $place: $found"
[[ $found != "??"* ]] || fail "addr2line at $place finds no function: $found"
echo "ok: the place is in the program: $found"

sleep 1
kill -0 "$plotter_pid" 2>/dev/null || fail "the window went before the message was answered"
[ "$(pixel "$(screen_x 369)" "$(screen_y 189)")" = "$green" ] || fail "the curve is gone"
title=$(xprop -id "$win" WM_NAME)
[[ $title == *"ended with exit code 106"* ]] || fail "the title does not say how it ended: $title"
echo "ok: the picture stays, titled $title"

at 400 300
sleep 0.5
kill -0 "$plotter_pid" 2>/dev/null || fail "a move answered the message"
xdotool key q
wait_exit
[ "$exit_code" = 106 ] || fail "exit code $exit_code after the answer"
echo "ok: a key ends it with 106"
