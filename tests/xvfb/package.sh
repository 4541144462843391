#!/usr/bin/env bash
# The Debian package: built from this build, unpacked into a scratch root, it
# holds the program, its desktop entry, icons and manual page, declares the
# window library it needs, and its program starts and ends as the built one does.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
build=$(dirname "$plotter")
cpack=${CPACK_COMMAND:-cpack}

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 20 "$work/cpack.log")"
deb=$(find "$work/package" -maxdepth 1 -name 'plotter_*.deb')
[ -n "$deb" ] || fail "no package: $(tail -n 20 "$work/cpack.log")"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/plotter usr/share/applications/plotter.desktop usr/share/man/man1/plotter.1.gz \
  usr/share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/plotter.png; do
  [ -s "$root/$f" ] || fail "no $f in the package"
done
desktop-file-validate "$root/usr/share/applications/plotter.desktop" ||
  fail "desktop entry does not validate"
grep -qx 'Categories=Education;Math;' "$root/usr/share/applications/plotter.desktop" ||
  fail "not under Education/Math"
[ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/256x256/apps/plotter.png")" = 256x256 ] ||
  fail "256 x 256 icon is not"
zcat "$root/usr/share/man/man1/plotter.1.gz" | man -l - 2>/dev/null | grep -q 'Ctrl+F5' ||
  fail "manual page does not tell of Ctrl+F5"
echo "ok: the package's files"

plotter=$root/usr/bin/plotter
start_x
start_plotter
wait_pixel "$(screen_x 319)" "$(screen_y 155)" AA5500
xdotool mousemove "$(screen_x 195)" "$(screen_y 5)" click 1
wait_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "ok: the packaged program runs"
