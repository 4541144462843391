#!/usr/bin/env bash
# The same as fullscreen.sh on a display server that shares no memory with its
# clients (as one on another machine): the window's pixels then go through
# SDL's own buffer, and the picture, its scale and the pointer come out the same.
# runs on: bare
set -euo pipefail
XVFB_ARGS="-extension MIT-SHM" exec bash "$(dirname "$0")/fullscreen.sh" "$@"
