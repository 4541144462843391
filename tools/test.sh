#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# "default" workflow of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --workflow --preset default
