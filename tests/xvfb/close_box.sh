#!/usr/bin/env bash
# A click on the close box ends the program with exit code 0.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"

start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" AA5500
xdotool mousemove "$(screen_x 195)" "$(screen_y 5)" click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo ok
