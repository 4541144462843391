#!/usr/bin/env bash
# plotter --help and --version answer on standard output and end with 0, in
# the person's language; an unknown option gets the usage on standard error
# and 2. None of them opens a window or reads standard input.
# runs on: bare
set -euo pipefail
plotter=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs the plotter with LANG=$1 and the rest as its arguments; sets code.
run() {
  local lang=$1
  shift
  code=0
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$lang" timeout 10 "$plotter" "$@" </dev/null \
    >"$work/out" 2>"$work/err" || code=$?
}

run C.UTF-8 --help
[ "$code" = 0 ] || fail "--help: exit code $code"
[ "$(head -n1 "$work/out")" = "Usage: plotter [--help | --version] [--scale=whole|fill]" ] || fail "--help: $(cat "$work/out")"
grep -q -- '--version' "$work/out" && [ ! -s "$work/err" ] || fail "--help: $(cat "$work/out" "$work/err")"
run ru_RU.UTF-8 --help
[ "$code" = 0 ] || fail "--help in Russian: exit code $code"
[ "$(head -n1 "$work/out")" = "Использование: plotter [--help | --version] [--scale=whole|fill]" ] ||
  fail "--help in Russian: $(cat "$work/out")"
echo "ok: --help"

run C.UTF-8 --version
[ "$code" = 0 ] || fail "--version: exit code $code"
grep -qxE 'plotter [0-9]+\.[0-9]+\.[0-9]+' "$work/out" || fail "--version: $(cat "$work/out")"
echo "ok: --version, $(cat "$work/out")"

run C.UTF-8 --frobnicate
[ "$code" = 2 ] || fail "an unknown option: exit code $code"
[ ! -s "$work/out" ] || fail "an unknown option: standard output $(cat "$work/out")"
[ "$(head -n2 "$work/err")" = "$(printf "plotter: unknown option '--frobnicate'\nUsage: plotter [--help | --version] [--scale=whole|fill]")" ] ||
  fail "an unknown option: $(cat "$work/err")"
echo "ok: an unknown option"
