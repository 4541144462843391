#!/usr/bin/env bash
# Ctrl+C or Ctrl+Break in the window: at a prompt it ends the program at once
# with 255 and no run-time error's message; at the menu it ends nothing then,
# but the next prompt does.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
brown=AA5500 magenta=AA00AA

ask_for_line() {
  at 15 35
  xdotool mousedown 1
  wait_pixel "$(screen_x 1)" "$(screen_y 10)" "$magenta"
  xdotool mouseup 1
}

# name | keys before the prompt | keys at the prompt
cases=(
  "Ctrl+C at the prompt||ctrl+c"
  "Ctrl+Break at the prompt||ctrl+Break"
  "Ctrl+C at the menu, then a prompt|ctrl+c|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name before during <<<"$row"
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
    ask_for_line
    xdotool type --delay 50 12
    xdotool key "$during"
  else
    # The item that asks for numbers ends it as it begins to read them.
    at 15 35
    xdotool click 1
  fi
  wait_exit
  [ "$exit_code" = 255 ] || fail "$name: exit code $exit_code"
  ! grep -q 'Runtime error' "$work/stdout" || fail "$name: a run-time error's message: $(cat "$work/stdout")"
  echo "ok: $name"
done
