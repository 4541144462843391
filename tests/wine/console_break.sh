#!/usr/bin/env bash
# Ctrl+C in the console the plotter was started from, by a console program
# that runs it on that console (and lets Ctrl+C pass itself by): at a prompt
# it ends the program with 255; at the menu it ends nothing then, but the next
# prompt does. Under Wine the plotter shares the console already rather than
# attaching to it.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
parent=$(dirname "$plotter")/console_parent.exe
brown=AA5500 magenta=AA00AA

# The console is a terminal's (a pseudo-terminal of script's), as from a shell.
# script runs the command through $SHELL, which gets the terminal's SIGINT too:
# dash would die of it and script end with 130, so the shell execs Wine.
start_in_console() {
  rm -f "$work/in"
  mkfifo "$work/in"
  (cd "$work" && exec script -qfec "exec '$wine' '$parent' '$plotter'" /dev/null) \
    <"$work/in" >"$work/console" 2>&1 &
  plotter_pid=$!
  exec 3>"$work/in"
}

ctrl_c() {
  printf '\003' >&3
}

# name | Ctrl+C at the menu | Ctrl+C at the prompt
cases=(
  "Ctrl+C at the prompt|no|yes"
  "Ctrl+C at the menu, then a prompt|yes|no"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name at_menu at_prompt <<<"$row"
  start_in_console
  started
  at 150 60
  xdotool click 1
  wait_pixel "$(screen_x 10)" "$(screen_y 35)" "$brown"
  if [ "$at_menu" = yes ]; then
    ctrl_c
    sleep 0.5
    kill -0 "$plotter_pid" 2>/dev/null || fail "$name: the program ended at the menu: $(cat "$work/console")"
  fi
  at 15 35
  xdotool mousedown 1
  if [ "$at_prompt" = yes ]; then
    wait_pixel "$(screen_x 1)" "$(screen_y 10)" "$magenta"
    xdotool mouseup 1
    ctrl_c
  else
    xdotool mouseup 1
  fi
  # script ends with the console program's code, the plotter's.
  wait_exit
  exec 3>&-
  [ "$exit_code" = 255 ] || fail "$name: exit code $exit_code: $(cat -v "$work/console")"
  # The console draws its text with the cursor hidden around each character.
  said=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console" | tr -d '\r')
  [[ $said == *"exitcode255"* ]] || fail "$name: the console says: $(cat -v "$work/console")"
  echo "ok: $name"
done
