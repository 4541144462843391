#!/usr/bin/env bash
# The window's own words in the person's language, the program's texts as they
# are: the title at start and at a run-time error's end, and Ctrl+F5's lines on
# standard error (a folder's failure with the system's reason), in Russian
# under a Russian locale and in English where LC_ALL=C overrides it.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
brown=AA5500 white=FFFFFF

# The system's Russian reasons need a Russian locale: made here, beside the
# UTF-8 one the window's titles are converted by.
mkdir -p "$work/locale"
localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" >/dev/null 2>&1 ||
  fail "localedef could not make a Russian locale (Debian package locales)"
cp -r /usr/lib/locale/C.utf8 "$work/locale/" || fail "no C.UTF-8 locale to copy"

title() {
  LC_ALL=C.UTF-8 xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([A-Z0-9_]*) = "\(.*\)"$/\1/p'
}
# Waits up to ~5 s for window $1's title to be $2.
wait_title() {
  local got=""
  for _ in $(seq 50); do
    got=$(title "$1")
    [ "$got" = "$2" ] && return 0
    sleep 0.1
  done
  fail "title \"$got\", not \"$2\""
}

# Runs the plotter under the environment given ($1: a name for it, then
# VAR=value ...), with a pictures folder that will not take the file before
# one that will; checks the titles and the lines of standard error against
# the expected ones, given as variables by the caller.
run() {
  local name=$1
  shift
  export HOME=$work/home-$name
  unset XDG_CONFIG_HOME
  mkdir -p "$HOME/.config" "$HOME/Pictures"
  echo 'XDG_PICTURES_DIR="/proc"' >"$HOME/.config/user-dirs.dirs"
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG LOCPATH="$work/locale" "$@" "$plotter" \
    </dev/null >"$work/stdout" 2>"$work/stderr" &
  plotter_pid=$!
  wait_pixel "$(screen_x 319)" "$(screen_y 155)" "$brown"
  win=$(plotter_window)
  wait_title "$win" "$name_title"

  xdotool key ctrl+F5
  for _ in $(seq 50); do [ "$(wc -l <"$work/stderr")" -ge 2 ] && break; sleep 0.1; done
  picture=$(find "$HOME/Pictures" -name 'plotter-*.png')
  [ -n "$picture" ] || fail "$name: no picture: $(cat "$work/stderr")"
  sed -n 1p "$work/stderr" | LC_ALL=C grep -qE "^plotter: $failed_in /proc: $reason\$" ||
    fail "$name: the failure: $(sed -n 1p "$work/stderr")"
  [ "$(sed -n 2p "$work/stderr")" = "plotter: $saved_as$picture" ] ||
    fail "$name: the picture: $(sed -n 2p "$work/stderr")"

  ask_for_line
  xdotool type --delay 50 "0,5"
  xdotool key Return
  wait_pixel "$(screen_x 1)" "$(screen_y 50)" "$white"
  wait_title "$win" "$ended_title"
  grep -q '^Runtime error 106 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.$' "$work/stdout" ||
    fail "$name: standard output: $(cat "$work/stdout")"
  xdotool key q
  wait_exit
  [ "$exit_code" = 106 ] || fail "$name: exit code $exit_code"
  echo "ok: $name: \"$name_title\", \"$(sed -n 2p "$work/stderr")\", \"$ended_title\""
}

start_x

name_title="Графопостроитель" ended_title="Графопостроитель — программа завершилась с кодом 106"
failed_in="рисунок не удалось сохранить в" saved_as="рисунок сохранён: "
# The system's own words: in Russian, not a letter of ASCII.
reason='[^ -~][^A-Za-z]*'
run ru LANG=ru_RU.UTF-8

name_title="Plotter" ended_title="Plotter — the program has ended with exit code 106"
failed_in="the picture could not be saved in" saved_as="picture saved as "
reason='[A-Z][ -~]+'
run en LANG=ru_RU.UTF-8 LC_ALL=C
