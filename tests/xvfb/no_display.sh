#!/usr/bin/env bash
# Without a display the program says so on standard output and ends after Enter
# with 1: it could not run. So with an SDL video driver that shows no window
# (evdev is dummy video with evdev input).
# runs on: bare
set -euo pipefail
plotter=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for driver in "" evdev dummy offscreen; do
  code=0
  printf '\n' | env -u DISPLAY -u WAYLAND_DISPLAY ${driver:+SDL_VIDEODRIVER=$driver} timeout 20 \
    "$plotter" >"$out" 2>/dev/null || code=$?
  [ "$code" = 1 ] || { echo "FAIL: ${driver:-no driver named}: exit code $code" >&2; exit 1; }
  grep -qx "ошибка инициализации" "$out" ||
    { echo "FAIL: ${driver:-no driver named}: output: $(cat "$out")" >&2; exit 1; }
  echo "ok: ${driver:-no driver named}"
done
