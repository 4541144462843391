#!/usr/bin/env bash
# Builds the web page into build-web/site/: Debian's emscripten for the program,
# and first, for this machine, the tools the build runs: the glyph generator
# and the icon drawer (in build-web/host/).
#   bash tools/web-build.sh    then serve build-web/site/ (see the README)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh web
cmake -S . -B build-web/host -DCMAKE_BUILD_TYPE=Release -DPLOTTER_TESTS=OFF -DPLOTTER_BENCH=OFF \
  >/dev/null
cmake --build build-web/host --target fontgen pogen plotter_icon --parallel "$(nproc)"
cmake --preset web >/dev/null
cmake --build --preset web
