#!/usr/bin/env bash
# The X server goes away under the plotter: at the menu, during a prompt and in
# the wait after a run-time error. It ends at once, with one line on standard
# error, and with 1, or with the error's code when that was waiting to be seen.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 white=FFFFFF

# name | what is done before the display goes | exit code
cases=(
  "at the menu||1"
  "during a prompt|ask_for_line; xdotool type --delay 30 12|1"
  "in the wait after an error|ask_for_line; xdotool type --delay 30 '0,5 1'; xdotool key Return; wait_pixel \"\$(screen_x 1)\" \"\$(screen_y 50)\" $white|106"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name steps expected <<<"$row"
  start_x
  start_plotter
  wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
  eval "$steps"
  sleep 0.3
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  wait_exit
  [ "$exit_code" = "$expected" ] ||
    fail "$name: exit code $exit_code, not $expected: $(cat "$work/stderr")"
  [ "$(cat "$work/stderr")" = "plotter: the connection to the display was lost" ] ||
    fail "$name: standard error: $(cat "$work/stderr")"
  echo "ok: $name, $exit_code"
done
