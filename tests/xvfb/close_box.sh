#!/usr/bin/env bash
# A click on the close box ends the program with exit code 0.
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"

start_x
start_plotter
started
check_close_box
echo ok
