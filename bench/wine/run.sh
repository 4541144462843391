#!/usr/bin/env bash
# Figures for the Windows build under Wine, on a private Xvfb of 2000 x 1500:
# start to first frame (the moment a pixel of it shows on the X screen) for
# the plotter beside a bare Win32 program that paints one frame, rounds
# alternating, medians; the plotter's CPU while idle; the .exe's size.
#   bash bench/wine/run.sh [ROUNDS]      after tools/windows-build.sh
# PLOTTER_EXE names another plotter.exe to time (an earlier build's, say).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-windows
rounds=${1:-7}
exe_file=$(realpath "${PLOTTER_EXE:-$build/plotter.exe}")
export PLOTTER_WINE_DIR=$PWD/$build/wine-bench WINE=${WINE:-wine}
bash tests/wine/session.bash start >/dev/null
trap 'bash tests/wine/session.bash stop >/dev/null' EXIT
export WINEPREFIX=$PLOTTER_WINE_DIR/prefix WINEDEBUG=-all HOME=$PLOTTER_WINE_DIR/home
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=":$(head -n1 "$PLOTTER_WINE_DIR/display")"

# Milliseconds from starting the program to screen pixel (x, y) showing
# RRGGBB, read straight from the X server; the program is then ended.
first_frame() {
  python3 - "$@" <<'PY'
import ctypes, subprocess, sys, time
program, x, y, colour = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4], 16)
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
d = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(d)
start = time.monotonic()
p = subprocess.Popen(["wine", program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
while True:
    image = x11.XGetImage(d, root, x, y, 1, 1, 0xFFFFFFFF, 2)
    if image and x11.XGetPixel(image, 0, 0) & 0xFFFFFF == colour:
        break
    if time.monotonic() - start > 30:
        sys.exit("no first frame in 30 s")
    time.sleep(0.001)
print(round((time.monotonic() - start) * 1000))
p.kill()
p.wait()
PY
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# The first start in a new prefix sets Wine up for the program: not counted.
first_frame "$build/bench_bare_win32.exe" 1000 750 0000AA >/dev/null
first_frame "$exe_file" 997 747 AA5500 >/dev/null
plotter=() bare=()
for _ in $(seq "$rounds"); do
  bare+=("$(first_frame "$build/bench_bare_win32.exe" 1000 750 0000AA)")
  # The axes' crossing, the plotter's first picture.
  plotter+=("$(first_frame "$exe_file" 997 747 AA5500)")
done
ours=$(printf '%s\n' "${plotter[@]}" | median) floor=$(printf '%s\n' "${bare[@]}" | median)
echo "first frame under Wine, median of $rounds: plotter $ours ms, bare Win32 $floor ms:" \
  "$(awk -v a="$ours" -v b="$floor" 'BEGIN {printf "%.2f", a / b}') x the floor (goal 1.05 x)"

# Idle: the plotter started, left alone for 10 s; CPU time of its process and
# of the Wine server over that time.
"$WINE" "$exe_file" </dev/null >/dev/null 2>&1 &
pid=$!
sleep 3
# The session's own server: its folder is named after the prefix's device
# and inode.
id=server-$(printf '%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
server=""
for p in $(pgrep wineserver); do
  [[ $(readlink "/proc/$p/cwd") == */"$id" ]] && server=$p
done
[ -n "$server" ] || { echo "no Wine server for $WINEPREFIX" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
p0=$(ticks "$pid") s0=$(ticks "$server")
sleep 10
p1=$(ticks "$pid") s1=$(ticks "$server")
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "idle under Wine over 10 s: plotter $(awk -v t=$((p1 - p0)) -v hz="$hz" 'BEGIN {printf "%.1f", 100 * t / hz / 10}')% of a core," \
  "wineserver $(awk -v t=$((s1 - s0)) -v hz="$hz" 'BEGIN {printf "%.1f", 100 * t / hz / 10}')%"

exe=$(stat -c %s "$exe_file")
x86_64-w64-mingw32-strip -o "$PLOTTER_WINE_DIR/plotter.exe" "$exe_file"
echo "plotter.exe: $((exe / 1024)) KiB with symbols, $(($(stat -c %s "$PLOTTER_WINE_DIR/plotter.exe") / 1024)) KiB stripped (as in the ZIP)"
