#!/usr/bin/env bash
# Bad input typed into the real window while a plotter reads its parameters.
# Each case ends either with the numbers read, the curve drawn and the menu
# back, or with the run-time error's message (answered by a key) and exit
# code; never a crash or a hang. Keys go in with no delay between them, faster than anyone types.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
name=""
fail() {
  echo "FAIL: $name: $*" >&2
  exit 1
}

# Places below are frame pixels: row 1's item box on either page, the forward
# and close boxes, a bare spot of the panel, the "В" of the prompt, a pixel of
# page 2's first caption that page 1 leaves green, and the line y = x at x = 5.
brown=AA5500 blue=0000AA green=00AA00 magenta=AA00AA

# 125 blanks, then k = 1 as character 126. Characters 127 to 200 are past the
# line's end and dropped; if they were taken, the x's would make it malformed.
long="$(printf '%125s' '')1 5$(printf 'x%.0s' $(seq 72))"

# name | page | keys, steps split by ';' (type:TEXT, key:KEYS, or pause and
# resume: the plotter stopped meanwhile, so that the keys reach it in one burst,
# as on a loaded machine) | expected
# ("curve": the line y = x drawn and the menu back; else an exit code, with the
# run-time error's message, or "^C" for 255).
cases=(
  "comma in a number|1|type:2,5;key:Return|106"
  "letters|1|type:abc 1;key:Return|106"
  "too large for a real|1|type:1e39 0;key:Return|106"
  "empty line, then a number per line|1|key:Return;type:1;key:Return;type:0;key:Return|curve"
  "line of 200 characters in one burst|1|pause;type:$long;key:Return;type:0;key:Return;resume|curve"
  "Backspace|1|type:9x;key:BackSpace BackSpace;type:1 0;key:Return|curve"
  "Esc|1|type:7 7;key:Escape;type:1 0;key:Return|curve"
  "Round beyond 32 bits (k = 1e9)|1|type:1e9 0;key:Return|207"
  "sine's a past the real's range|2|type:1e38 1;key:Return|205"
  "Ctrl+C|1|type:12;key:ctrl+c|255"
)

start_x
for row in "${cases[@]}"; do
  IFS='|' read -r name page keys expected <<<"$row"
  start_plotter
  wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
  if [ "$page" = 2 ]; then
    at 195 95
    xdotool mousedown 1
    wait_pixel "$(screen_x 50)" "$(screen_y 14)" "$brown"
    xdotool mouseup 1
  fi
  # Held until the prompt shows: the plotter is reading then.
  at 15 35
  xdotool mousedown 1
  wait_pixel "$(screen_x 1)" "$(screen_y 10)" "$magenta"
  xdotool mouseup 1

  IFS=';' read -ra steps <<<"$keys"
  for step in "${steps[@]}"; do
    case $step in
    pause) kill -STOP "$plotter_pid" ;;
    resume) kill -CONT "$plotter_pid" ;;
    type:*) xdotool type --delay 0 -- "${step#type:}" ;;
    key:*)
      read -ra names <<<"${step#key:}"
      xdotool key --delay 0 "${names[@]}"
      ;;
    esac
  done

  if [ "$expected" = curve ]; then
    wait_pixel "$(screen_x 369)" "$(screen_y 189)" "$green"
    # finishplot blanks the panel; a press on it brings the menu back, and the
    # close box then ends the program.
    wait_pixel "$(screen_x 150)" "$(screen_y 60)" "$blue"
    at 150 60
    xdotool mousedown 1
    wait_pixel "$(screen_x 10)" "$(screen_y 35)" "$brown"
    xdotool mouseup 1
    at 195 5
    xdotool click 1
    wait_exit
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after the close box"
  else
    # A run-time error's message stays on the screen until a key answers it,
    # and so does the Break's "^C" after the "12" (text cells 2 and 3 of row 3).
    if [ "$expected" != 255 ]; then
      wait_pixel "$(screen_x 1)" "$(screen_y 50)" FFFFFF
    else
      for _ in $(seq 50); do
        [ "$(count_colour 88 126 48 48 FFFFFF)" -gt 0 ] && break
        sleep 0.2
      done
      kill -0 "$plotter_pid" 2>/dev/null || fail "the window went at the Break"
    fi
    xdotool key space
    wait_exit
    [ "$exit_code" = "$expected" ] ||
      fail "exit code $exit_code, not $expected: $(cat "$work/stdout" "$work/stderr")"
    if [ "$expected" = 255 ]; then
      [ ! -s "$work/stdout" ] || fail "printed $(cat "$work/stdout")"
    else
      if ! grep -qxE "Runtime error $expected at [0-9A-F]{4}:[0-9A-F]{4}\." "$work/stdout" ||
        [ "$(wc -l <"$work/stdout")" != 1 ]; then
        fail "printed '$(cat "$work/stdout")'"
      fi
    fi
  fi
  echo "ok: $name"
done
