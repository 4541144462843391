#!/usr/bin/env bash
# Closing the window from the desktop ends the program with 0: the request a
# window manager's close button sends (WM_DELETE_WINDOW), full screen and in a
# window, and Alt+F4 in a window.
set -euo pipefail
source "$(dirname "$0")/wine.bash"

# What a window manager sends when its close button is clicked.
close_request() {
  python3 - "$1" <<'PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x11.XOpenDisplay(None)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x11.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
e.xclient.data[1] = 0  # CurrentTime
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XFlush(d)
PY
}

cases=("the close request full screen|fullscreen|request" "the close request in a window|window|request"
  "Alt+F4 in a window|window|alt+F4")
for row in "${cases[@]}"; do
  IFS='|' read -r name mode how <<<"$row"
  start_plotter
  started
  win=$(plotter_window)
  if [ "$mode" = window ]; then
    xdotool key alt+Return
    wait_size "$win" 1920 1440
  fi
  if [ "$how" = request ]; then close_request "$win"; else xdotool key "$how"; fi
  wait_exit
  [ "$exit_code" = 0 ] || fail "$name: exit code $exit_code"
  echo "ok: $name"
done
