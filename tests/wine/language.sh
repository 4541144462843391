#!/usr/bin/env bash
# The title and Ctrl+F5's line on standard error in the user's language: in
# Russian where Wine's user interface language is (under a Russian locale), in
# English where it is not.
set -euo pipefail
source "$(dirname "$0")/wine.bash"

# Wine takes the language of its user interface from the locale, which must
# be there: made here, beside the UTF-8 one.
mkdir -p "$work/locale"
localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" >/dev/null 2>&1 ||
  fail "localedef could not make a Russian locale (Debian package locales)"
cp -r /usr/lib/locale/C.utf8 "$work/locale/" || fail "no C.UTF-8 locale to copy"

# Runs the plotter under the environment given ($1: a name for it, then
# VAR=value ...); checks its title against $title and the line Ctrl+F5 writes
# against "plotter: $saved_as" and a picture's path.
run() {
  local name=$1 line="" got=""
  shift
  (cd "$work" && exec env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG LOCPATH="$work/locale" \
    "$@" "$wine" "$plotter") </dev/null >"$work/stdout" 2>"$work/stderr" &
  plotter_pid=$!
  started
  win=$(plotter_window)
  for _ in $(seq 30); do
    got=$(LC_ALL=C.UTF-8 xprop -id "$win" _NET_WM_NAME | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
    [ "$got" = "$title" ] && break
    sleep 0.1
  done
  [ "$got" = "$title" ] || fail "$name: title \"$got\", not \"$title\""
  xdotool key ctrl+F5
  for _ in $(seq 50); do
    line=$(tr -d '\r' <"$work/stderr" | head -n1)
    [ -n "$line" ] && break
    sleep 0.1
  done
  [[ $line == "plotter: $saved_as"*'\plotter-'*.png ]] || fail "$name: standard error: $line"
  xdotool key alt+F4
  wait_exit
  echo "ok: $name: \"$got\", \"$line\""
}

title="Графопостроитель" saved_as="рисунок сохранён: "
run ru LANG=ru_RU.UTF-8
title="Plotter" saved_as="picture saved as "
run en LANG=ru_RU.UTF-8 LC_ALL=C.UTF-8
