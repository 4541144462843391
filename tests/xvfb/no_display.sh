#!/usr/bin/env bash
# Without a display the program says so on standard output and ends after Enter
# with 1: it could not run.
# runs on: bare
set -euo pipefail
plotter=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
code=0
printf '\n' | env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$plotter" >"$out" 2>/dev/null || code=$?
[ "$code" = 1 ] || { echo "FAIL: exit code $code" >&2; exit 1; }
grep -qx "ошибка инициализации" "$out" || { echo "FAIL: output: $(cat "$out")" >&2; exit 1; }
echo ok
