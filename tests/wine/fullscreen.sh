#!/usr/bin/env bash
# Full screen, Alt+Enter to a window and back, and the window resized: the
# picture keeps whole scales on black bars, the pointer stays on the frame
# pixel it was on, a click on a bar does nothing and a click on the close box
# of the resized window ends the program with 0.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
brown=AA5500 blue=0000AA black=000000

start_plotter
started
win=$(plotter_window)

# The window: three times the frame fits the 2000 x 1500 screen with the
# borders, centred across; the pointer stays over frame pixel (400, 300).
at 400 300
sleep 0.3
xdotool key alt+Return
wait_size "$win" 1920 1440
[ "$win_x" = 40 ] || fail "the window's picture begins at column $win_x, not 40"
[ "$win_y" -gt 0 ] && [ "$win_y" -lt 60 ] || fail "the window's picture begins at row $win_y"
wx() { echo $((win_x + 3 * $1 + 1)); }
wy() { echo $((win_y + 3 * $1 + 1)); }
wait_pixel "$(wx 319)" "$(wy 155)" "$brown"
pointer=$(xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1,\2/')
[ "$pointer" = "$(wx 400),$(wy 300)" ] || fail "pointer at ($pointer), not on frame pixel (400, 300)"
[ "$(pixel "$(wx 0)" "$(wy 0)")" = "$blue" ] || fail "the window's top left is not the frame's"
[ "$(pixel "$(wx 639)" "$(wy 479)")" = "$blue" ] || fail "the window's bottom right is not the frame's"
echo "ok: a window at scale 3, the pointer kept"

xdotool key alt+Return
wait_size "$win" 2000 1500
[ "$win_x,$win_y" = "0,0" ] || fail "full screen at ($win_x, $win_y)"
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
[ "$(pixel 20 750)" = "$black" ] || fail "no left bar in full screen"
echo "ok: back to full screen"

# A window resized to 1500 x 1000 shows the frame at scale 2 at (110, 20).
xdotool key alt+Return
wait_size "$win" 1920 1440
xdotool windowsize "$win" 1500 1000
wait_size "$win" 1500 1000
wx() { echo $((win_x + 110 + 2 * $1)); }
wy() { echo $((win_y + 20 + 2 * $1)); }
wait_pixel "$(wx 319)" "$(wy 155)" "$brown"
[ "$(pixel "$(wx 318)" "$(wy 155)")" = "$blue" ] || fail "the axis is not at scale 2"
[ "$(pixel $((win_x + 50)) $((win_y + 500)))" = "$black" ] || fail "no left bar in the resized window"
[ "$(pixel $((win_x + 750)) $((win_y + 10)))" = "$black" ] || fail "no top bar in the resized window"
echo "ok: the resized window at scale 2 on bars"

# A click on the bar above the close box, then on the box itself.
xdotool mousemove "$(wx 195)" $((win_y + 10)) click 1
sleep 0.5
kill -0 "$plotter_pid" 2>/dev/null || fail "a click on a bar ended the program"
xdotool mousemove "$(wx 195)" "$(wy 5)" click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
echo "ok: a bar's click does nothing, the close box ends with 0"
