#!/usr/bin/env bash
# A decimal comma at a prompt: the run-time error's message is drawn over the
# picture and written to standard output, the window stays and its title says
# the program has ended, a move does not end it and a key does, with 106. The
# place the message gives is the failing call's offset in the .exe: addr2line
# finds a function of the program there.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
white=FFFFFF

start_and_ask_again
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

check_picture_stays 1 message
title=$(xprop -id "$win" WM_NAME)
[[ $title == *"ended with exit code 106"* ]] || fail "the title does not say how it ended: $title"
echo "ok: the picture stays, titled $title"

check_key_answers 0.5 message 106
echo "ok: a key ends it with 106"
