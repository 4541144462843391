#!/usr/bin/env bash
# The same as fill.sh with the picture drawn through an SDL renderer, as on a
# high-DPI desktop: a scale that is not whole is weighted before the renderer
# copies it, and must come out the same.
# runs on: bare
set -euo pipefail
SDL_RENDER_DRIVER=software exec bash "$(dirname "$0")/fill.sh" "$@"
