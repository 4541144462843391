#!/usr/bin/env bash
# Full screen, Alt+Enter to a window and back, and the window resized: the
# picture keeps whole scales on black bars, the pointer stays on the frame
# pixel it was on, a click on a bar does nothing and a click on the close box
# of the resized window ends the program with 0.
set -euo pipefail
source "$(dirname "$0")/wine.bash"

start_window

# The window: three times the frame fits the 2000 x 1500 screen with the
# borders, centred across; the pointer stays over frame pixel (400, 300).
at 400 300
sleep 0.3
xdotool key alt+Return
wait_size "$win" 1920 1440
[ "$win_x" = 40 ] || fail "the window's picture begins at column $win_x, not 40"
[ "$win_y" -gt 0 ] && [ "$win_y" -lt 60 ] || fail "the window's picture begins at row $win_y"
check_window_at_scale_3
echo "ok: a window at scale 3, the pointer kept"

check_back_to_full_screen "$win"
echo "ok: back to full screen"

# A window resized to 1500 x 1000 shows the frame at scale 2 at (110, 20).
check_resized_window "$win"
echo "ok: the resized window at scale 2 on bars"

# A click on the bar above the close box, then on the box itself.
xdotool mousemove "$(wx 195)" $((win_y + 10)) click 1
sleep 0.5
kill -0 "$plotter_pid" 2>/dev/null || fail "a click on a bar ended the program"
xdotool mousemove "$(wx 195)" "$(wy 5)" click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
echo "ok: a bar's click does nothing, the close box ends with 0"
