#!/usr/bin/env bash
# A window made smaller than the frame where nothing keeps it to its minimum
# size (Wine's under X) shows the whole picture, each pixel the area-weighted
# mean of the frame pixels under it, and the pointer reads through the same
# geometry: its close box ends the program with 0.
set -euo pipefail
source "$(dirname "$0")/wine.bash"

# The drawn arrow onto frame pixel (0, 0), from screen point ($1, $2) over a
# bar or the window's corner.
arrow_home() {
  xdotool mousemove $(($1 + 8)) $(($2 + 8))
  sleep 0.2
  xdotool mousemove "$1" "$2"
}

start_plotter
started
win=$(plotter_window)
arrow_home 0 0
sleep 0.5
# The frame, from full screen at scale 3; the picture a window of 400 x 300
# must show made from it by ImageMagick alone: each pixel 5 times, then the
# mean of each 8 x 8 block.
import -window root "$work/screen.png"
convert "$work/screen.png" -crop 1920x1440+40+30 +repage -sample 640x480! \
  -sample 3200x480! -scale 400x480! -sample 400x2400! -scale 400x300! "$work/400.png"

xdotool key alt+Return
wait_size "$win" 1920 1440
xdotool windowsize "$win" 400 300
wait_size "$win" 400 300
arrow_home "$win_x" "$win_y"
differ=""
for _ in $(seq 50); do
  import -window root "$work/screen.png" 2>/dev/null || true
  convert "$work/screen.png" -crop "400x300+$win_x+$win_y" +repage "$work/crop.png"
  differ=$(compare -metric AE -fuzz 1% "$work/crop.png" "$work/400.png" null: 2>&1 || true)
  [ "$differ" = 0 ] && break
  sleep 0.2
done
[ "$differ" = 0 ] || fail "$differ pixels of the 400 x 300 window differ from the frame weighted to it"
echo "ok: a window of 400 x 300 shows the whole picture, weighted by area"

# The close box, frame pixels 190 to 200 across and 0 to 10 down, at 0.625
# window pixels a frame pixel.
xdotool mousemove $((win_x + 122)) $((win_y + 3)) click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
echo "ok: its close box ends the program with 0"
