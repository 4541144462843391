#!/usr/bin/env bash
# Keys whose text is not ASCII, under a Russian layout in a UTF-8 locale: at
# the menu they are of no use and pass; at a prompt a Cyrillic letter is
# echoed as itself and the characters the program's code page lacks (é, €,
# é composed from a dead key) as "?", and the line is then no number: 106.
# Run against the sanitized build, this is the path from X's key text to ours.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 white=FFFFFF
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE

# The pixels of text cell $1 (from 0) of the prompt's row 3, as one line.
cell() {
  import -window root "$work/cell.png" 2>/dev/null
  convert "$work/cell.png" -crop "24x48+$((40 + 24 * $1))+126" -depth 8 txt:- | tail -n +2 |
    grep -o '#[0-9A-F]\{6\}' | tr -d '\n'
}
alive() { kill -0 "$plotter_pid" 2>/dev/null || fail "$1: $(grep -m3 -E 'ERROR|SUMMARY' "$work/stderr" || cat "$work/stderr")"; }

start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
# Once the plotter holds the display: the last client going resets the layout.
setxkbmap ru
[[ $(xmodmap -pke) == *Cyrillic_ef* ]] || fail "no Russian layout"
keys="Cyrillic_zhe eacute EuroSign dead_acute e Cyrillic_ya"
# shellcheck disable=SC2086
xdotool key --delay 30 $keys
sleep 0.3
alive "the keys at the menu"
echo "ok: at the menu"

ask_for_line
# shellcheck disable=SC2086
xdotool key --delay 30 1 $keys question
sleep 0.3
alive "the keys at a prompt"
question=$(cell 6)
[ "$(echo "$question" | grep -o "$white" | wc -l)" -gt 0 ] || fail "no ? echoed"
for c in 2 3 4; do
  [ "$(cell "$c")" = "$question" ] || fail "cell $c is not ?"
done
for c in 1 5; do
  got=$(cell "$c")
  [ "$(echo "$got" | grep -o "$white" | wc -l)" -gt 0 ] || fail "nothing echoed in cell $c"
  [ "$got" != "$question" ] || fail "the Cyrillic letter in cell $c shows as ?"
done
[ "$(cell 1)" != "$(cell 5)" ] || fail "ж and я echo alike"
echo "ok: at a prompt, 1ж???я? echoed"

xdotool key Return
for _ in $(seq 50); do
  grep -q '^Runtime error 106 ' "$work/stdout" && break
  alive "Enter"
  sleep 0.1
done
grep -q '^Runtime error 106 ' "$work/stdout" || fail "standard output: $(cat "$work/stdout")"
xdotool key Cyrillic_ef
wait_exit
[ "$exit_code" = 106 ] || fail "exit code $exit_code: $(grep -m3 -E 'ERROR|SUMMARY' "$work/stderr")"
echo "ok: the line is no number, 106"
