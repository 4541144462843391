#!/usr/bin/env bash
# The same as fullscreen.sh with the picture drawn through an SDL renderer, as
# on a high-DPI desktop, where the window's own pixel buffer would be scaled
# up blurred: the geometry and the pointer must come out the same.
# runs on: bare
set -euo pipefail
SDL_RENDER_DRIVER=software exec bash "$(dirname "$0")/fullscreen.sh" "$@"
