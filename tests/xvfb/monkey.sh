#!/usr/bin/env bash
# Random presses, moves and keys, under a Russian layout, for MONKEY_SECONDS
# (15 in the suite; by hand, e.g. MONKEY_SECONDS=600 bash tests/xvfb/monkey.sh
# build-asan/plotter). Each time the plotter ends, another starts. Fails on
# any report of a sanitizer, or an end by a signal; prints the lives, the
# actions and the reports, which are kept in $MONKEY_REPORTS when that is set.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
seconds=${MONKEY_SECONDS:-15}
reports_dir=${MONKEY_REPORTS:-$work/reports}
mkdir -p "$reports_dir"
export HOME=$work/home LANG=C.UTF-8
unset XDG_CONFIG_HOME LC_ALL LC_CTYPE
mkdir -p "$HOME/Pictures"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
RANDOM=${MONKEY_SEED:-$$}

start_x 1280x960
# A client that stays, so that the layout outlives each plotter.
xprop -root -spy >/dev/null 2>&1 &
setxkbmap ru
[[ $(xmodmap -pke) == *Cyrillic_ef* ]] || fail "no Russian layout"

keys=(Cyrillic_a Cyrillic_zhe Cyrillic_ya Cyrillic_shcha Cyrillic_io eacute EuroSign
  adiaeresis dead_acute dead_diaeresis 0 1 2 3 5 9 minus period comma space Return Return
  Return BackSpace Escape Tab ctrl+c ctrl+Pause ctrl+F5 alt+Return F1 Left Up Home)
lives=0 actions=0 reports=0 codes=""
# The panel is the frame's left 200 pixels, twice that on this screen.
panel() { echo $((RANDOM % 400)) $((RANDOM % 960)); }
act() {
  case $((RANDOM % 20)) in
    0 | 1 | 2 | 3) xdotool mousemove $((RANDOM % 1280)) $((RANDOM % 960)) ;;
    4 | 5 | 6 | 7) xdotool mousemove $(panel) click 1 ;;
    8) xdotool mousemove $((RANDOM % 1280)) $((RANDOM % 960)) click $((RANDOM % 3 + 1)) ;;
    9 | 10 | 11) xdotool mousemove $(panel) mousedown 1 sleep 0.$((RANDOM % 5)) mouseup 1 ;;
    12 | 13) xdotool type --delay 5 "$((RANDOM % 100 - 50)) $((RANDOM % 10))ж" ;;
    19) if [ $((RANDOM % 8)) = 0 ]; then xdotool key alt+F4; else xdotool key Return; fi ;;
    *) xdotool key --delay 5 "${keys[RANDOM % ${#keys[@]}]}" ;;
  esac
  actions=$((actions + 1))
}
end_life() {
  lives=$((lives + 1))
  codes="$codes $exit_code"
  if grep -qE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$work/stderr"; then
    reports=$((reports + 1))
    cp "$work/stderr" "$reports_dir/life-$lives.txt"
  fi
  # 255 is Ctrl+C's, 143 the TERM that ends a long life.
  [ "$exit_code" -le 128 ] || [ "$exit_code" = 143 ] || [ "$exit_code" = 255 ] ||
    { cp "$work/stderr" "$reports_dir/life-$lives.txt"; fail "life $lives ended by signal $((exit_code - 128))"; }
}

end=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$end" ]; do
  start_plotter
  born=$SECONDS
  sleep 0.5
  while kill -0 "$plotter_pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ] &&
    [ $((SECONDS - born)) -lt 120 ]; do
    act 2>/dev/null || true
  done
  kill "$plotter_pid" 2>/dev/null || true
  wait_exit
  end_life
done
echo "lives $lives, actions $actions, sanitizer reports $reports; exit codes:$codes"
[ "$reports" = 0 ] || fail "sanitizer reports in $reports_dir"
