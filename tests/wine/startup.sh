#!/usr/bin/env bash
# At start the plotter covers the screen: the field and its axes at scale 3 on
# black bars, the system pointer hidden over the picture, the window titled
# and carrying the .exe's icon; a click on the close box ends it with 0.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
brown=AA5500 blue=0000AA black=000000

start_window
check_full_screen "$win"
# The axes cross at frame pixel (319, 239); one pixel off them is the field.
[ "$(pixel "$(screen_x 319)" "$(screen_y 239)")" = "$brown" ] || fail "no axis at the centre"
[ "$(pixel "$(screen_x 300)" "$(screen_y 200)")" = "$blue" ] || fail "no field beside the axes"
# Each frame pixel is a 3 x 3 block: the vertical axis is columns 997 to 999.
for x in 996 997 999 1000; do
  want=$blue
  [ "$x" -ge 997 ] && [ "$x" -le 999 ] && want=$brown
  [ "$(pixel "$x" 200)" = "$want" ] || fail "screen column $x is not $want"
done
for place in "20 750" "1980 750" "1000 10" "1000 1490"; do
  read -r x y <<<"$place"
  [ "$(pixel "$x" "$y")" = "$black" ] || fail "no black bar at ($x, $y)"
done
echo "ok: the field at scale 3 on bars"

title=$(xprop -id "$win" WM_NAME)
[[ $title == *'"Plotter"'* ]] || fail "title: $title"
# The class icon comes from the .exe's icon resource: Wine hands it on as
# ARGB pictures, whose colours must be the icon's blue, brown and yellow.
icon=$(xprop -id "$win" -f _NET_WM_ICON 32c _NET_WM_ICON | tr -d ' ' | tr ',=' '\n\n' | sed 1d)
[ -n "$icon" ] || fail "no icon on the window"
for colour in FF0000AA FFAA5500 FFFFFF55; do
  grep -qx "$((16#$colour))" <<<"$icon" || fail "no $colour in the window's icon"
done
echo "ok: titled, with the icon"

check_close_box
echo "ok: the close box ends with 0"
