#!/usr/bin/env bash
# The process's edges: a closed, a full and a drained output pipe, descriptors
# closed at start, a FIFO for the pictures folder's settings, a pictures folder
# that takes nothing, endless input without a line end, and a terminal that is not UTF-8.
# Each ends with the right code, the window answering throughout.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 magenta=AA00AA white=FFFFFF

started() { wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"; }
# A decimal comma, the message on the screen, then a key: ends with 106.
err_and_answer() {
  ask_for_line
  xdotool type --delay 50 "0,5 1"
  xdotool key Return
  wait_pixel "$(screen_x 1)" "$(screen_y 50)" "$white"
  xdotool key q
  wait_exit
  [ "$exit_code" = 106 ] || fail "$1: exit code $exit_code after the run-time error"
}
# The close box ends the program, its window gone within a second.
close_within_a_second() {
  at 195 5
  xdotool click 1
  for _ in $(seq 10); do
    xdotool search --onlyvisible --pid "$plotter_pid" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "$1: the window still there a second after the close box"
}

export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME/Pictures"
start_x

# A closed pipe: Ctrl+F5 writes to it, then a run-time error does.
"$plotter" </dev/null > >(true) 2>&1 &
plotter_pid=$!
started
sleep 0.3
xdotool key ctrl+F5
sleep 0.5
kill -0 "$plotter_pid" 2>/dev/null || fail "a closed pipe ended the program"
err_and_answer "a closed pipe"
echo "ok: a closed pipe"

# A full pipe, whose reader never reads: the window answers, and the program
# ends once the window has gone, what the pipe does not take dropped.
mkfifo "$work/full"
sleep 1000 <"$work/full" &
reader=$!
exec 8>"$work/full"
head -c 65536 /dev/zero >&8
"$plotter" </dev/null >"$work/full" 2>&1 &
plotter_pid=$!
started
xdotool key ctrl+F5
sleep 0.3
xdotool key ctrl+F5
sleep 0.3
close_within_a_second "a full pipe"
wait_exit
[ "$exit_code" = 0 ] || fail "a full pipe: exit code $exit_code after the close box"
"$plotter" </dev/null >"$work/full" 2>&1 &
plotter_pid=$!
started
err_and_answer "a full pipe"
exec 8>&-
kill "$reader" 2>/dev/null || true
echo "ok: a full pipe"

# A full pipe drained later: what it would not take comes within moments,
# with no further line to push it out.
mkfifo "$work/drained"
exec 9<>"$work/drained"
head -c 65536 /dev/zero >&9
"$plotter" </dev/null >/dev/null 2>"$work/drained" &
plotter_pid=$!
started
for _ in 1 2 3; do
  xdotool key ctrl+F5
  sleep 0.2
done
dd bs=65536 count=1 iflag=fullblock <&9 >/dev/null 2>&1
sleep 0.5
timeout 0.5 cat <&9 >"$work/rest" || true
[ "$(grep -c "saved as $HOME/Pictures/plotter-" "$work/rest")" = 3 ] ||
  fail "a drained pipe: $(cat "$work/rest")"
close_within_a_second "a drained pipe"
wait_exit
# Likewise while no display waits for Enter: the message comes once the pipe is drained.
head -c 65536 /dev/zero >&9
mkfifo "$work/enter"
exec 7<>"$work/enter"
env -u DISPLAY -u WAYLAND_DISPLAY "$plotter" <"$work/enter" >"$work/drained" 2>/dev/null &
plotter_pid=$!
sleep 0.5
dd bs=65536 count=1 iflag=fullblock <&9 >/dev/null 2>&1
sleep 0.3
timeout 0.5 cat <&9 >"$work/rest" || true
[ "$(cat "$work/rest")" = "ошибка инициализации" ] || fail "a drained pipe, no display: $(cat "$work/rest")"
echo >&7
wait_exit
[ "$exit_code" = 1 ] || fail "a drained pipe, no display: exit code $exit_code"
exec 7>&- 9>&-
echo "ok: a drained pipe"

# Descriptors 0 to 2 closed at start: /dev/null takes their place.
"$plotter" <&- >&- 2>&- &
plotter_pid=$!
started
for fd in 0 1 2; do
  [ "$(readlink "/proc/$plotter_pid/fd/$fd")" = /dev/null ] ||
    fail "descriptor $fd is $(readlink "/proc/$plotter_pid/fd/$fd")"
done
err_and_answer "closed descriptors"
echo "ok: closed descriptors"

# A FIFO for the settings: Ctrl+F5 still saves, into ~/Pictures.
mkdir -p "$HOME/.config"
mkfifo "$HOME/.config/user-dirs.dirs"
start_plotter
started
xdotool key ctrl+F5
for _ in $(seq 20); do grep -q 'saved as' "$work/stderr" && break; sleep 0.1; done
grep -q "saved as $HOME/Pictures/plotter-" "$work/stderr" || fail "a FIFO: $(cat "$work/stderr")"
close_within_a_second "a FIFO for the settings"
wait_exit
rm "$HOME/.config/user-dirs.dirs"
echo "ok: a FIFO for the settings"

# A pictures folder that takes nothing: named with the reason, ~/Pictures next.
echo 'XDG_PICTURES_DIR="/proc"' >"$HOME/.config/user-dirs.dirs"
start_plotter
started
xdotool key ctrl+F5
for _ in $(seq 20); do grep -q 'saved as' "$work/stderr" && break; sleep 0.1; done
grep -q '^plotter: the picture could not be saved in /proc: No such file or directory$' \
  "$work/stderr" || fail "a folder that takes nothing: $(cat "$work/stderr")"
grep -q "saved as $HOME/Pictures/plotter-" "$work/stderr" || fail "not saved: $(cat "$work/stderr")"
close_within_a_second "a pictures folder that takes nothing"
wait_exit
echo "ok: a pictures folder that takes nothing"

# Endless input without a line end, no display: the memory stays as it was.
env -u DISPLAY -u WAYLAND_DISPLAY "$plotter" </dev/zero >/dev/null 2>&1 &
plotter_pid=$!
sleep 1
rss1=$(awk '/VmRSS/ {print $2}' "/proc/$plotter_pid/status")
sleep 2
rss2=$(awk '/VmRSS/ {print $2}' "/proc/$plotter_pid/status")
kill "$plotter_pid"
wait_exit
[ $((rss2 - rss1)) -lt 4096 ] || fail "endless input: resident size from $rss1 to $rss2 kB"
echo "ok: endless input ($rss1 kB, then $rss2 kB)"

# A KOI8-R terminal, without a display: written and read in KOI8-R.
mkdir -p "$work/locale"
localedef -i ru_RU -f KOI8-R "$work/locale/ru_RU.KOI8-R" >/dev/null 2>&1 ||
  fail "localedef could not make a KOI8-R locale (Debian package locales)"
code=0
printf 'до Enter\n' | iconv -f UTF-8 -t KOI8-R |
  LOCPATH=$work/locale LC_ALL=ru_RU.KOI8-R env -u DISPLAY -u WAYLAND_DISPLAY "$plotter" \
    >"$work/koi8" 2>/dev/null || code=$?
[ "$code" = 1 ] || fail "a KOI8-R terminal: exit code $code"
[ "$(iconv -f KOI8-R -t UTF-8 "$work/koi8")" = "ошибка инициализации" ] ||
  fail "a KOI8-R terminal: $(od -c "$work/koi8" | head -3)"
echo "ok: a KOI8-R terminal"
