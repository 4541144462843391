#!/usr/bin/env bash
# Without a display the plotter writes «ошибка инициализации» to standard
# output and waits for Enter on standard input (its end counts too), then ends
# with 1: it could not run. To a file or a pipe the line ends in CR LF, as Windows programs
# write text.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
unset DISPLAY

# Enter comes a second after the start: the program must still be waiting then.
mkfifo "$work/in"
"$wine" "$plotter" <"$work/in" >"$work/stdout" 2>"$work/stderr" &
plotter_pid=$!
exec 3>"$work/in"
for _ in $(seq 100); do [ -s "$work/stdout" ] && break; sleep 0.1; done
printf 'ошибка инициализации\r\n' | cmp -s - "$work/stdout" || fail "standard output: $(od -c "$work/stdout")"
sleep 1
kill -0 "$plotter_pid" 2>/dev/null || fail "the program did not wait for Enter"
printf '\n' >&3
wait_exit
exec 3>&-
[ "$exit_code" = 1 ] || fail "exit code $exit_code after Enter"
echo "ok: the message, Enter, 1"

# This time into a pipe.
mkfifo "$work/pipe"
cat "$work/pipe" >"$work/stdout" &
"$wine" "$plotter" </dev/null >"$work/pipe" 2>"$work/stderr" &
plotter_pid=$!
wait_exit
wait
[ "$exit_code" = 1 ] || fail "exit code $exit_code at the end of input"
printf 'ошибка инициализации\r\n' | cmp -s - "$work/stdout" || fail "standard output: $(od -c "$work/stdout")"
echo "ok: the end of input counts as Enter; CR LF into a file and a pipe"
