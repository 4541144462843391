#!/usr/bin/env bash
# Installs what is missing, builds the plotter and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target plotter -j"$(nproc)"
exec ./build/plotter
