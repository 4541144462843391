# What the window tests under Xvfb (xvfb/xvfb.bash) and under Wine
# (wine/wine.bash) share: reading the screen, waiting for the plotter and its
# window, the menu's clicks, and the checks both windows must pass alike.
# Sourced by those libraries, which set work (the case's folder), plotter_pid,
# waits (the tries of a wait: the Wine session is slower) and title_property
# (the X property the title is read from), and define start_plotter, started
# (the start-up picture is drawn) and find_window (the plotter's mapped
# windows' ids).

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The colour of screen pixel (x, y) as RRGGBB.
pixel() {
  import -window root "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | tr -d '#'
}

# How many pixels of colour $5 (RRGGBB) the screen rectangle ($1, $2) $3 x $4 holds.
count_colour() {
  import -window root "$work/count.png" 2>/dev/null || return 1
  convert "$work/count.png" -crop "$3x$4+$1+$2" -depth 8 txt:- | grep -c "#$5" || true
}

# Waits until screen pixel (x, y) has colour $3: $waits tries of 0.2 s, or $4.
wait_pixel() {
  local got=""
  for _ in $(seq "${4:-$waits}"); do
    got=$(pixel "$1" "$2" || true)
    [ "$got" = "$3" ] && return 0
    if ! kill -0 "$plotter_pid" 2>/dev/null; then
      local code=0
      wait "$plotter_pid" 2>/dev/null || code=$?
      fail "plotter ended early (exit $code): $(cat "$work/stdout" "$work/stderr" "$work/console" 2>/dev/null)"
    fi
    sleep 0.2
  done
  fail "pixel ($1, $2) is $got, not $3"
}

# Waits up to ~10 s for the plotter to end; sets exit_code to its exit code.
# Not for $(...): only the shell that started the plotter can wait for it.
wait_exit() {
  for _ in $(seq 100); do
    if ! kill -0 "$plotter_pid" 2>/dev/null; then
      exit_code=0
      wait "$plotter_pid" || exit_code=$?
      plotter_pid=""
      return 0
    fi
    sleep 0.1
  done
  fail "plotter did not end"
}

# Where frame pixel (x, y) shows on the 2000 x 1500 screen in full screen:
# scale 3, bars of 40 columns left and right and 30 rows above and below; the
# middle of the 3 x 3 block.
screen_x() { echo $((40 + 3 * $1 + 1)); }
screen_y() { echo $((30 + 3 * $1 + 1)); }

# The pointer onto frame pixel ($1, $2).
at() { xdotool mousemove "$(screen_x "$1")" "$(screen_y "$2")"; }

# The plotter's window, once it is mapped.
plotter_window() {
  local id=""
  for _ in $(seq "$waits"); do
    id=$(find_window 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window of the plotter"
}

# The plotter started (start_plotter's arguments), its start-up picture drawn;
# sets win to its window.
start_window() {
  start_plotter "$@"
  started
  win=$(plotter_window)
}

# The window's place and size on the screen, inside any borders: sets win_x,
# win_y, win_w, win_h.
window_geometry() {
  eval "$(xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {print "win_x=" $NF}
    /Absolute upper-left Y/ {print "win_y=" $NF}
    /Width:/ {print "win_w=" $NF}
    /Height:/ {print "win_h=" $NF}')"
}

# Waits until window $1 is $2 x $3 (inside its borders) and stays where it is
# for a moment, as a window manager may move it after resizing; sets its geometry.
wait_size() {
  local last=""
  for _ in $(seq "$waits"); do
    window_geometry "$1"
    if [ "$win_w" = "$2" ] && [ "$win_h" = "$3" ]; then
      [ "$last" = "$win_x,$win_y" ] && return 0
      last="$win_x,$win_y"
    fi
    sleep 0.15
  done
  fail "window is ${win_w}x$win_h at ($win_x, $win_y), not $2x$3"
}

# Window $1 covers the whole screen.
check_full_screen() {
  window_geometry "$1"
  [ "$win_x,$win_y,$win_w,$win_h" = "0,0,2000,1500" ] ||
    fail "full screen is ${win_w}x$win_h at ($win_x, $win_y)"
}

# A click on the close box, frame pixels (190, 0)-(200, 10), in full screen
# ends the program with 0.
check_close_box() {
  at 195 5
  xdotool click 1
  wait_exit
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
}

# The window's title, once it says $2 (a glob; a \ of the title reads as /);
# sets title.
wait_title() {
  for _ in $(seq 50); do
    title=$(xprop -id "$1" "$title_property" 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p' |
      tr -s '\\' /)
    # shellcheck disable=SC2053
    [[ $title == $2 ]] && return 0
    sleep 0.2
  done
  fail "the title is '$title', not $2"
}

# --- The menu. The button held on the field until the panel shows.
show_menu() {
  at 150 60
  xdotool mousedown 1
  wait_pixel "$(screen_x 10)" "$(screen_y 35)" AA5500
  xdotool mouseup 1
}

# y=k*x+b held until its prompt shows: the plotter reads its numbers then.
pick_line() {
  at 15 35
  xdotool mousedown 1
  wait_pixel "$(screen_x 1)" "$(screen_y 10)" AA00AA
  xdotool mouseup 1
}

# y=k*x+b from page 1, the menu brought first.
ask_for_line() {
  show_menu
  pick_line
}

# y = x drawn through y=k*x+b: it passes frame pixel (369, 189).
draw_y_equals_x() {
  ask_for_line
  xdotool type --delay 50 "1 0"
  xdotool key Return
  wait_pixel "$(screen_x 369)" "$(screen_y 189)" 00AA00
}

# The plotter started, y = x drawn, and y=k*x+b asking for its numbers again;
# sets win to its window.
start_and_ask_again() {
  start_window
  draw_y_equals_x
  ask_for_line
}

# After an end that waits for an answer ($2, "message" or "Break"): $1 seconds
# on, the window and y = x are still there.
check_picture_stays() {
  sleep "$1"
  kill -0 "$plotter_pid" 2>/dev/null || fail "the window went before the $2 was answered"
  [ "$(pixel "$(screen_x 369)" "$(screen_y 189)")" = 00AA00 ] || fail "the curve is gone"
}

# Then a move over the field, $1 seconds on, still leaves the $2 waiting, and
# a key ends the program with code $3.
check_key_answers() {
  at 400 300
  sleep "$1"
  kill -0 "$plotter_pid" 2>/dev/null || fail "a move answered the $2"
  xdotool key q
  wait_exit
  [ "$exit_code" = "$3" ] || fail "exit code $exit_code after the answer"
}

# --- Full screen and a window (Alt+Enter, the window resized): the frame at
# whole scales, black bars around it.
# The window at scale 3 without bars, the pointer on frame pixel (400, 300)
# where it was, the corners the frame's; wx and wy then give a frame pixel's
# place in the window.
check_window_at_scale_3() {
  wx() { echo $((win_x + 3 * $1 + 1)); }
  wy() { echo $((win_y + 3 * $1 + 1)); }
  wait_pixel "$(wx 319)" "$(wy 155)" AA5500
  local pointer
  pointer=$(xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1,\2/')
  [ "$pointer" = "$(wx 400),$(wy 300)" ] || fail "pointer at ($pointer), not on frame pixel (400, 300)"
  [ "$(pixel "$(wx 0)" "$(wy 0)")" = 0000AA ] || fail "the window's top left is not the frame's"
  [ "$(pixel "$(wx 639)" "$(wy 479)")" = 0000AA ] || fail "the window's bottom right is not the frame's"
}

# Alt+Enter from the window $1 back to full screen: at scale 3 on bars.
check_back_to_full_screen() {
  xdotool key alt+Return
  wait_size "$1" 2000 1500
  [ "$win_x,$win_y" = "0,0" ] || fail "full screen at ($win_x, $win_y)"
  wait_pixel "$(screen_x 319)" "$(screen_y 155)" AA5500
  [ "$(pixel 20 750)" = 000000 ] || fail "no left bar in full screen"
}

# Alt+Enter from full screen, and window $1 resized to 1500 x 1000: the frame
# at scale 2 at (110, 20) on bars; wx and wy give a frame pixel's place.
check_resized_window() {
  xdotool key alt+Return
  wait_size "$1" 1920 1440
  xdotool windowsize "$1" 1500 1000
  wait_size "$1" 1500 1000
  wx() { echo $((win_x + 110 + 2 * $1)); }
  wy() { echo $((win_y + 20 + 2 * $1)); }
  wait_pixel "$(wx 319)" "$(wy 155)" AA5500
  [ "$(pixel "$(wx 318)" "$(wy 155)")" = 0000AA ] || fail "the axis is not at scale 2"
  [ "$(pixel $((win_x + 50)) $((win_y + 500)))" = 000000 ] || fail "no left bar in the resized window"
  [ "$(pixel $((win_x + 750)) $((win_y + 10)))" = 000000 ] || fail "no top bar in the resized window"
}

# --- Ctrl+F5's pictures. Each library's wait_picture N FOLDER waits for the
# N-th picture saved in FOLDER and sets picture to its path.
# What the full screen shows of the frame, as a 640 x 480 picture in file $1.
screen_frame() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop 1920x1440+40+30 +repage -sample 640x480 "$1"
}

# The start-up picture with y=k*x+b reading its numbers: the pointer hidden,
# the screen shows the frame alone.
prompt_without_pointer() {
  pick_line
  xdotool type --delay 50 "1 "
  sleep 0.3
}

# Ctrl+F5 at once again after picture $picture in folder $1: a second file,
# the first left as it was, the same bytes.
check_second_picture() {
  local first=$picture sum
  sum=$(md5sum <"$first")
  xdotool key ctrl+F5
  wait_picture 2 "$1"
  [ "$picture" != "$first" ] || fail "the same name twice"
  [ "$(md5sum <"$first")" = "$sum" ] || fail "the first picture was overwritten"
  [ "$(md5sum <"$picture")" = "$sum" ] || fail "the same frame saved differently"
}

# After prompt_without_pointer: y = x drawn, the pointer shown over the field
# at frame pixel (400, 300), and Ctrl+F5's third picture in folder $1.
picture_with_pointer() {
  xdotool type --delay 50 0
  xdotool key Return
  wait_pixel "$(screen_x 369)" "$(screen_y 189)" 00AA00
  at 400 300
  wait_pixel "$(screen_x 402)" "$(screen_y 305)" FFFFFF
  xdotool key ctrl+F5
  wait_picture 3 "$1"
}
