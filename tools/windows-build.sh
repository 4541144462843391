#!/usr/bin/env bash
# Builds the plotter for Windows into build-windows/ with Debian's mingw-w64:
# plotter.exe and its ZIP (build-windows/package/), after the tools the build
# runs, built for this machine first (build-windows/host/). On the way the
# suite and the window tests run under Wine.
#   bash tools/windows-build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh windows
cmake -S . -B build-windows/host -DCMAKE_BUILD_TYPE=Release -DPLOTTER_TESTS=OFF -DPLOTTER_BENCH=OFF \
  >/dev/null
cmake --build build-windows/host --target fontgen pogen plotter_icon --parallel "$(nproc)"
cmake --workflow --preset windows
