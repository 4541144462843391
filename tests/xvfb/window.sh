#!/usr/bin/env bash
# The window opens full-screen and shows the start picture scaled and centred.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"

start_x
start_plotter
# The vertical axis, brown, in column 319 of the frame; beside it the blue background.
wait_pixel "$(screen_x 319)" "$(screen_y 155)" AA5500
[ "$(pixel $(($(screen_x 319) - 2)) "$(screen_y 155)")" = 0000AA ] || fail "axis not one frame column wide"
[ "$(pixel $(($(screen_x 319) + 1)) "$(screen_y 155)")" = AA5500 ] || fail "axis narrower than the scale"
[ "$(pixel "$(screen_x 317)" "$(screen_y 155)")" = 0000AA ] || fail "background beside the axis"
# Black bars around the frame; its corners are background.
[ "$(pixel 1000 15)" = 000000 ] || fail "top bar"
[ "$(pixel 1000 1485)" = 000000 ] || fail "bottom bar"
[ "$(pixel 20 750)" = 000000 ] || fail "left bar"
[ "$(pixel 1980 750)" = 000000 ] || fail "right bar"
[ "$(pixel "$(screen_x 0)" "$(screen_y 0)")" = 0000AA ] || fail "top left frame pixel"
[ "$(pixel "$(screen_x 639)" "$(screen_y 479)")" = 0000AA ] || fail "bottom right frame pixel"
echo ok
