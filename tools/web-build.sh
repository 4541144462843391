#!/usr/bin/env bash
# Builds the web page into build-web/: Debian's emscripten for the program, and
# the glyph generator built for this machine first, since the build runs it.
#   bash tools/web-build.sh    then serve build-web/ (see the README)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh web
mkdir -p build-web/host
if [ ! -x build-web/host/fontgen ] || [ tools/fontgen.cpp -nt build-web/host/fontgen ] ||
   [ platform/cp866.h -nt build-web/host/fontgen ]; then
  c++ -std=c++20 -O2 -Iplatform tools/fontgen.cpp -lz -o build-web/host/fontgen
fi
cmake --preset web >/dev/null
cmake --build --preset web
