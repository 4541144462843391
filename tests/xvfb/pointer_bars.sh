#!/usr/bin/env bash
# The drawn arrow stays on the picture, clamped to its edge; over the black bars
# the system pointer shows instead, and over the picture it is hidden again. It
# follows the pointer's moves, the window opening under a still pointer, and
# the picture moving under it when the window changes.
# runs on: bare openbox
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500

# 1920 x 1080 shows the frame at scale 2, 1280 x 960 at (320, 60): bars of 320
# columns left and right, 60 rows above and below.
fx() { echo $((320 + 2 * $1)); }
fy() { echo $((60 + 2 * $1)); }
visible() { "$xact" "$@" cursor-visible 200 >/dev/null; }
hidden() { "$xact" "$@" cursor-hidden 200 >/dev/null; }

start_x 1920x1080
# Already over the right bar when the window opens there. A bare server starts
# afresh, the pointer back in the middle, when its last client leaves: one
# stays, until the server ends.
xprop -root -spy >/dev/null 2>&1 &
for _ in $(seq 50); do
  xdotool mousemove 1800 "$(fy 240)"
  xdotool getmouselocation | grep -q "^x:1800 y:$(fy 240) " && break
  sleep 0.1
done
xdotool getmouselocation | grep -q "^x:1800 y:$(fy 240) " || fail "the pointer did not stay put"
start_plotter
wait_pixel "$(fx 319)" "$(fy 155)" "$brown"
visible || fail "no pointer over the right bar the window opened under"
echo "ok: the window opens under a pointer on a bar"

hidden move "$(fx 400)" "$(fy 300)" || fail "the system pointer shows over the picture"
# Each bar, and the picture's pixel beside it.
visible move 1600 "$(fy 300)" || fail "no pointer in the right bar's first column"
hidden move 1599 "$(fy 300)" || fail "the system pointer shows over the last column"
visible move 1900 "$(fy 300)" || fail "no pointer over the right bar"
hidden move "$(fx 400)" "$(fy 300)" || fail "the pointer stays shown back over the picture"
visible move "$(fx 400)" 1020 || fail "no pointer in the bottom bar's first row"
hidden move "$(fx 400)" 1019 || fail "the system pointer shows over the last row"
visible move "$(fx 400)" 1075 || fail "no pointer over the bottom bar"
hidden move "$(fx 400)" "$(fy 300)" || fail "the pointer stays shown back over the picture"
visible move 319 "$(fy 300)" || fail "no pointer over the left bar"
hidden move 320 "$(fy 300)" || fail "the system pointer shows over the first column"
visible move "$(fx 400)" 59 || fail "no pointer over the top bar"
hidden move "$(fx 400)" 60 || fail "the system pointer shows over the first row"
echo "ok: over the bars and over the picture"

# Alt+Enter from the right bar: the window, 1280 x 960, has the picture under
# the pointer, which is put on the frame pixel the arrow stays on.
win=$(plotter_window)
visible move 1900 "$(fy 300)" || fail "no pointer over the right bar"
xdotool key alt+Return
wait_size "$win" 1280 960
"$xact" cursor-hidden 1000 >/dev/null || fail "the system pointer shows over the window's picture"
echo "ok: Alt+Enter puts the picture under the pointer"

# A wider window, 1400 x 960, moves the picture 60 columns right, from under
# the still pointer near its left edge onto the left bar; narrowed again, the
# picture comes back.
hidden move $((win_x + 40)) $((win_y + 480)) || fail "the system pointer shows over the picture"
left=$win_x
xdotool windowsize "$win" 1400 960
wait_size "$win" 1400 960
[ "$win_x" = "$left" ] || fail "the window moved to x $win_x when widened"
"$xact" cursor-visible 1000 >/dev/null || fail "no pointer over the bar the window widened into"
xdotool windowsize "$win" 1280 960
wait_size "$win" 1280 960
"$xact" cursor-hidden 1000 >/dev/null || fail "the system pointer shows over the picture back under it"
echo "ok: the window resized under a still pointer"

# The window moved right under the still pointer takes the picture from under
# it, and moved back brings it back.
xdotool windowsize "$win" 1400 960
wait_size "$win" 1400 960
left=$win_x
hidden move $((left + 100)) $((win_y + 480)) || fail "the system pointer shows over the picture"
xdotool windowmove "$win" $((left + 60)) "$win_y"
for _ in $(seq 30); do
  window_geometry "$win"
  [ "$win_x" != "$left" ] && break
  sleep 0.1
done
# The pointer is where the window's left bar is now.
[ $((left + 100 - win_x)) -ge 0 ] && [ $((left + 100 - win_x)) -lt 60 ] ||
  fail "the window moved from x $left to $win_x, not onto the pointer's left"
"$xact" cursor-visible 1000 >/dev/null || fail "no pointer over the bar the window moved under"
xdotool windowmove "$win" "$left" "$win_y"
"$xact" cursor-hidden 1000 >/dev/null || fail "the system pointer shows over the picture moved back"
echo "ok: the window moved under a still pointer"
