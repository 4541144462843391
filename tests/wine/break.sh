#!/usr/bin/env bash
# Ctrl+C or Ctrl+Break in the window: at a prompt "^C" shows after what was
# typed, the picture stays with the title saying how it ended, and a key then
# ends the program with 255 and no run-time error's message; at the menu it
# ends nothing then, but the next prompt does.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
brown=AA5500 white=FFFFFF

# name | keys before the prompt | keys at the prompt | the first text cell of "^C"
cases=(
  "Ctrl+C at the prompt||ctrl+c|2"
  "Ctrl+Break at the prompt||ctrl+Break|2"
  "Ctrl+C at the menu, then a prompt|ctrl+c||0"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name before during cell <<<"$row"
  start_plotter
  started
  # The first press brings the panel.
  at 150 60
  xdotool click 1
  wait_pixel "$(screen_x 10)" "$(screen_y 35)" "$brown"
  if [ -n "$before" ]; then
    xdotool key "$before"
    sleep 0.5
    kill -0 "$plotter_pid" 2>/dev/null || fail "$name: the program ended at the menu"
  fi
  if [ -n "$during" ]; then
    pick_line
    xdotool type --delay 50 12
    xdotool key "$during"
  else
    # The item that asks for numbers ends it as it begins to read them.
    at 15 35
    xdotool click 1
  fi
  # "^C" in text cells $cell and $cell + 1 of the prompt's row 3.
  count=0
  for _ in $(seq 50); do
    count=$(count_colour $((40 + 24 * cell)) 126 48 48 "$white")
    [ "$count" -gt 0 ] && break
    kill -0 "$plotter_pid" 2>/dev/null || fail "$name: the window went at the Break"
    sleep 0.2
  done
  [ "$count" -gt 0 ] || fail "$name: no ^C on the screen"
  sleep 0.5
  kill -0 "$plotter_pid" 2>/dev/null || fail "$name: the window went before the Break was answered"
  [ "$(pixel "$(screen_x 319)" "$(screen_y 155)")" = "$brown" ] || fail "$name: the axes are gone"
  win=$(plotter_window)
  title=$(xprop -id "$win" WM_NAME)
  [[ $title == *"interrupted (Ctrl+C), exit code 255"* ]] || fail "$name: the title does not say how it ended: $title"
  xdotool key q
  wait_exit
  [ "$exit_code" = 255 ] || fail "$name: exit code $exit_code"
  ! grep -q 'Runtime error' "$work/stdout" || fail "$name: a run-time error's message: $(cat "$work/stdout")"
  echo "ok: $name"
done
