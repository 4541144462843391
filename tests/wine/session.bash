# The Wine session that the Windows tests share for a whole ctest run: one
# X display (Xvfb, 2000 x 1500, no window manager) and one Wine prefix with its
# server kept running, so that a case pays for neither. Stopping removes the
# session's folder with the prefix.
#   session.bash start | stop | suite TEST_PROGRAM | run PROGRAM [ARGS...]
# Environment: PLOTTER_WINE_DIR, the session's folder; WINE, the wine command.
set -euo pipefail
dir=${PLOTTER_WINE_DIR:?PLOTTER_WINE_DIR names the session folder}
wine=${WINE:-wine}
export WINEPREFIX=$dir/prefix WINEDEBUG=-all
# No .NET or HTML engine: their installers would ask on the screen, and the
# plotter needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine links the prefix's Pictures and Documents to the home folder's: these
# stay inside the session.
export HOME=$dir/home

stop() {
  # The server's socket folder is named after the prefix; it stays behind.
  local id=""
  [ -d "$WINEPREFIX" ] && id=server-$(printf '%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "$id" ]; then
    for d in /tmp/wine-*/"$id" "/tmp/.wine-$(id -u)/$id"; do
      [ -d "$d" ] || continue
      rm -rf "$d"
      rmdir "$(dirname "$d")" 2>/dev/null || true
    done
  fi
  if [ -s "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
  fi
  # The prefix, the display's number and the logs: nothing stays.
  rm -rf "${dir:?}"
}

case ${1:-} in
start)
  stop
  mkdir -p "$dir" "$HOME"
  rm -f "$dir/display"
  # Detached, its output to files: the test that starts it ends before it does.
  setsid Xvfb -displayfd 3 -screen 0 2000x1500x24 -nolisten tcp 3>"$dir/display" \
    </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  [ -s "$dir/display" ] || { cat "$dir/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$dir/display")"
  # A new prefix for each run, so that nothing an earlier one left counts.
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # The server stays between the cases' programs.
  setsid wineserver -p </dev/null >"$dir/wineserver.log" 2>&1
  start=$SECONDS
  "$wine" wineboot -i </dev/null >"$dir/wineboot.log" 2>&1 || {
    cat "$dir/wineboot.log" >&2
    echo "FAIL: the Wine prefix was not made" >&2
    exit 1
  }
  echo "ok: display $DISPLAY, prefix made in $((SECONDS - start)) s"
  ;;
stop)
  stop
  echo "ok: stopped"
  ;;
suite)
  # Each test suite of a GoogleTest program in a process of its own, as ctest
  # runs each test of the Linux build in one: no suite sees what another left.
  program=${2:?the test program}
  export DISPLAY=":$(head -n1 "$dir/display")"
  "$wine" "$program" --gtest_list_tests | tr -d '\r' >"$dir/suite.list"
  suites=$(sed -n 's/^\([A-Za-z0-9_/]*\)\.$/\1/p' "$dir/suite.list")
  listed=$(grep -c '^  ' "$dir/suite.list" || true)
  [ -n "$suites" ] || { echo "FAIL: no test suites in $program" >&2; exit 1; }
  failed=() count=0 ran=0
  for s in $suites; do
    count=$((count + 1))
    if ! "$wine" "$program" --gtest_filter="$s.*" --gtest_brief=1 >"$dir/suite.log" 2>&1; then
      cat "$dir/suite.log"
      failed+=("$s")
    fi
    n=$(tr -d '\r' <"$dir/suite.log" | sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p')
    ran=$((ran + ${n:-0}))
  done
  echo "$count test suites under Wine, $ran of $listed tests run, ${#failed[@]} suites failed${failed:+: ${failed[*]}}"
  [ ${#failed[@]} -eq 0 ] && [ "$ran" = "$listed" ]
  ;;
run)
  shift
  export DISPLAY=":$(head -n1 "$dir/display")"
  exec "$wine" "$@"
  ;;
*)
  echo "usage: session.bash start | stop | suite TEST_PROGRAM | run PROGRAM [ARGS...]" >&2
  exit 2
  ;;
esac
