#!/usr/bin/env bash
# Installs what is missing, builds the plotter and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target plotter
exec ./build/plotter
