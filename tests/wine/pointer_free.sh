#!/usr/bin/env bash
# Under a window manager (openbox), Wine grabs the pointer for a full-screen
# window and keeps it grabbed after the switch to a window; the plotter ends
# that grab as it leaves full screen, so that in a window the pointer reaches
# the rest of the desktop, after Alt+Enter and after a move and a click.
set -euo pipefail
source "$(dirname "$0")/wine.bash"

openbox --sm-disable --config-file /dev/null </dev/null >"$work/openbox.log" 2>&1 &
openbox_pid=$!
trap 'kill "$openbox_pid" 2>/dev/null || true; cleanup' EXIT

# "grabbed" while another client holds the pointer, else "free".
grab_state() {
  python3 - <<'EOF'
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    raise SystemExit("no display")
status = x.XGrabPointer(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
if status == 0:
    x.XUngrabPointer(d, 0)
x.XCloseDisplay(d)
print("free" if status == 0 else "grabbed")
EOF
}

for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
start_plotter
started
win=$(plotter_window)
xdotool mousemove 1000 700 sleep 0.2 mousemove 1010 710
sleep 0.3
full=$(grab_state)

xdotool key alt+Return
wait_size "$win" 1920 1440
xdotool mousemove 900 700 sleep 0.2 mousemove 910 710
sleep 0.3
[ "$(grab_state)" = free ] || fail "the pointer is grabbed in the window after Alt+Enter"
xdotool click 1
sleep 0.3
[ "$(grab_state)" = free ] || fail "the pointer is grabbed in the window after a click"
echo "ok: the pointer free in the window (in full screen: $full)"

xdotool key alt+F4
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code after Alt+F4"
