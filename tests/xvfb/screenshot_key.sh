#!/usr/bin/env bash
# Ctrl+F5 saves the picture as the program drew it: a PNG in the pictures
# folder (else the current directory) whose pixels are the frame's, without the
# mouse pointer, under a new name each time; the title says where for a few
# seconds, in the person's language, the home folder as ~.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
green=00AA00 blue=0000AA
name_pattern='^plotter-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png$'

# Waits for the $1-th picture saved in folder $2; sets picture to its path.
wait_picture() {
  for _ in $(seq 50); do
    picture=$(find "$2" -maxdepth 1 -name 'plotter-*.png' -newer "$work/mark" -printf '%T@ %p\n' |
      sort -n | cut -d' ' -f2- | sed -n "$1p")
    [ -n "$picture" ] && return 0
    sleep 0.1
  done
  fail "no picture number $1 in $2: $(cat "$work/stderr")"
}
# Colour of pixel (x, y) of a PNG file as RRGGBB.
file_pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | tr -d '#'; }
# Pixels in which a picture differs from what the screen shows of the frame.
differs_from_screen() {
  screen_frame "$work/frame.png"
  compare -metric AE "$work/frame.png" "$1" null: 2>&1 || true
}

export HOME=$work/home LANG=C.UTF-8
unset XDG_CONFIG_HOME LC_ALL LC_MESSAGES
mkdir -p "$HOME/Pictures" "$work/cwd"
touch "$work/mark"
start_x
start_window

# While y=k*x+b reads its parameters the pointer is hidden: the picture must
# be the frame the screen shows.
prompt_without_pointer
xdotool key ctrl+F5
wait_picture 1 "$HOME/Pictures"
first=$picture
[[ $(basename "$first") =~ $name_pattern ]] || fail "named $(basename "$first")"
grep -qxF "plotter: picture saved as $first" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
wait_title "$win" "Picture saved: ~/Pictures/$(basename "$first")"
[ "$(identify -format '%wx%h' "$first")" = 640x480 ] || fail "not 640 x 480"
[ "$(differs_from_screen "$first")" = 0 ] || fail "$(differs_from_screen "$first") pixels differ from the screen"

# At once again: a second file, the first left as it was.
check_second_picture "$HOME/Pictures"
echo "ok: the picture is the frame"

# With the pointer shown over the field, the picture still holds the field.
picture_with_pointer "$HOME/Pictures"
[ "$(file_pixel "$picture" 402 305)" = "$blue" ] || fail "the pointer is in the picture"
[ "$(file_pixel "$picture" 369 189)" = "$green" ] || fail "the curve is not in the picture"
echo "ok: without the pointer"

# Without a pictures folder: the current directory.
kill "$plotter_pid"
wait "$plotter_pid" 2>/dev/null || true
rmdir "$HOME/Pictures" 2>/dev/null || rm -r "$HOME/Pictures"
(cd "$work/cwd" && LANG=ru_RU.UTF-8 LANGUAGE= exec "$plotter" </dev/null >"$work/stdout" 2>"$work/stderr") &
plotter_pid=$!
started
win=$(plotter_window)
xdotool key ctrl+F5
wait_picture 1 "$work/cwd"
grep -qxF "plotter: рисунок сохранён: $picture" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
wait_title "$win" "Рисунок сохранён: $picture"
echo "ok: the current directory, its path in the title"
# A few seconds later the title is the program's own again.
sleep 3
wait_title "$win" "Графопостроитель"
echo "ok: the title back"

# A current directory that is gone, and no pictures folder: nowhere to save,
# and the title says why.
kill "$plotter_pid"
wait "$plotter_pid" 2>/dev/null || true
mkdir "$work/gone"
(cd "$work/gone" && exec "$plotter" </dev/null >"$work/stdout" 2>"$work/stderr") &
plotter_pid=$!
started
win=$(plotter_window)
rmdir "$work/gone"
xdotool key ctrl+F5
wait_title "$win" "Picture not saved in the current folder: *"
grep -qxF "plotter: the picture could not be saved" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
echo "ok: the reason in the title, $title"
