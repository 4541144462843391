#!/usr/bin/env bash
# Paste at a prompt: Ctrl+V and Shift+Insert type the clipboard's first line,
# the middle button the primary selection's, so that "1 2" draws y = x + 2.
# Under a Russian layout Ctrl+V pastes and types no letter of its own.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 green=00AA00

# Selection $1 (clipboard, primary) holds $2, once its owner answers.
own() {
  printf '%s' "$2" | xclip -selection "$1" >/dev/null 2>&1
  for _ in $(seq 50); do
    [ "$(xclip -o -selection "$1" 2>/dev/null)" = "$2" ] && return 0
    sleep 0.1
  done
  fail "xclip did not take the $1 selection"
}
# y = x + 2 passes (5, 7); y = x through (5, 5) is not drawn.
expect_line_plus_2() {
  wait_pixel "$(screen_x 369)" "$(screen_y 169)" "$green"
  [ "$(pixel "$(screen_x 369)" "$(screen_y 189)")" != "$green" ] || fail "y = x drawn too: $1"
}

start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"

# "1 " with Ctrl+V, "2" and a line after it with Shift+Insert: the first line only.
ask_for_line
own clipboard "1 "
xdotool key ctrl+v
sleep 0.3
own clipboard "$(printf '2\n5 5')"
xdotool key shift+Insert
sleep 0.3
xdotool key Return
expect_line_plus_2 "Ctrl+V and Shift+Insert"
echo "ok: Ctrl+V and Shift+Insert"
kill "$plotter_pid"
wait_exit

# The middle button over the field pastes the primary selection; the press
# itself does nothing else while the numbers are read.
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
own primary "1 2"
ask_for_line
at 400 300
xdotool click 2
sleep 0.3
xdotool key Return
expect_line_plus_2 "the middle button"
echo "ok: the middle button"
kill "$plotter_pid"
wait_exit

# Ctrl and the V key under a Russian layout, where the key's letter is «м».
# The layout is set once the plotter holds the display open (an X server with
# no client left forgets it).
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
setxkbmap ru
own clipboard "1 2"
ask_for_line
xdotool key ctrl+Cyrillic_em
sleep 0.3
xdotool key Return
expect_line_plus_2 "Ctrl+V under a Russian layout"
echo "ok: Ctrl+V under a Russian layout"
