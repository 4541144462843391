#!/usr/bin/env bash
# Signals from a terminal: SIGINT is Ctrl+Break (at a read "^C" and 255, or at
# the next read when none is going on), SIGTERM and SIGHUP end the program at
# once with 128 + the signal's number; with a window and without a display.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 magenta=AA00AA

started() { wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"; }

start_x

# At a prompt: 255 (the "^C" it echoes goes with the window).
start_plotter
started
ask_for_line
xdotool type --delay 50 12
sleep 0.3
kill -INT "$plotter_pid"
wait_exit
[ "$exit_code" = 255 ] || fail "exit code $exit_code after SIGINT at a prompt"
echo "ok: SIGINT at a prompt"

# At the menu: nothing then; the next prompt ends at once.
start_plotter
started
kill -INT "$plotter_pid"
sleep 0.5
kill -0 "$plotter_pid" 2>/dev/null || fail "SIGINT at the menu ended the program at once"
at 150 60
xdotool mousedown 1
wait_pixel "$(screen_x 10)" "$(screen_y 35)" "$brown"
xdotool mouseup 1
sleep 0.3
kill -0 "$plotter_pid" 2>/dev/null || fail "SIGINT at the menu ended the program at a click"
at 15 35
xdotool click 1
wait_exit
[ "$exit_code" = 255 ] || fail "exit code $exit_code at the prompt after SIGINT"
echo "ok: SIGINT at the menu, then a prompt"

for sig in TERM HUP; do
  start_plotter
  started
  kill -"$sig" "$plotter_pid"
  wait_exit
  want=$((128 + $(kill -l "$sig")))
  [ "$exit_code" = "$want" ] || fail "exit code $exit_code after SIG$sig, not $want"
  echo "ok: SIG$sig ends with $want"
done

# Without a display, at the Enter wait after the message; standard input stays open.
mkfifo "$work/in"
env -u DISPLAY -u WAYLAND_DISPLAY "$plotter" <"$work/in" >"$work/stdout" 2>/dev/null &
plotter_pid=$!
exec 7>"$work/in"
for _ in $(seq 50); do grep -q 'ошибка' "$work/stdout" 2>/dev/null && break; sleep 0.1; done
kill -INT "$plotter_pid"
wait_exit
exec 7>&-
[ "$exit_code" = 255 ] || fail "exit code $exit_code after SIGINT without a display"
[ "$(cat "$work/stdout")" = "$(printf 'ошибка инициализации\n^C')" ] ||
  fail "standard output: $(cat "$work/stdout")"
echo "ok: SIGINT at the Enter wait without a display"
