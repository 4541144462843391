#!/usr/bin/env bash
# Ctrl+V at a prompt pastes the clipboard's first line as if typed: "1 2" of
# the X clipboard, which Wine hands to Windows programs, draws y = x + 2.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
brown=AA5500 magenta=AA00AA green=00AA00

# xclip owns the selection in the foreground, until it is killed: the
# session's display outlives the test.
printf '1 2\n3 3' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
trap 'kill "$xclip_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 50); do
  [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$(printf '1 2\n3 3')" ] && break
  sleep 0.1
done
start_plotter
started
at 150 60
xdotool click 1
wait_pixel "$(screen_x 10)" "$(screen_y 35)" "$brown"
at 15 35
xdotool mousedown 1
wait_pixel "$(screen_x 1)" "$(screen_y 10)" "$magenta"
xdotool mouseup 1
xdotool key ctrl+v
sleep 0.5
xdotool key Return
# y = x + 2 passes (5, 7); with the whole text typed, k = 1 and b = 23 would not.
wait_pixel "$(screen_x 369)" "$(screen_y 169)" "$green"
[ "$(pixel "$(screen_x 369)" "$(screen_y 189)")" != "$green" ] || fail "y = x drawn too"
echo "ok: Ctrl+V"
kill "$plotter_pid"
wait_exit
