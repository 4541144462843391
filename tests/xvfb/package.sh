#!/usr/bin/env bash
# The Debian package: built from this build, unpacked into a scratch root, it
# holds the program, its desktop entry, icons, manual page, changelog and
# copyright file, declares the window library it needs, passes lintian (when
# installed) without errors, and its program starts and ends as the built one does.
# runs on: bare
set -euo pipefail
source "$(dirname "$0")/xvfb.bash"
build=$(dirname "$plotter")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
cpack=${CPACK_COMMAND:-cpack}

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 20 "$work/cpack.log")"
deb=$(find "$work/package" -maxdepth 1 -name 'plotter_*.deb')
[ -n "$deb" ] || fail "no package: $(tail -n 20 "$work/cpack.log")"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
# The pictures are written over zlib: libpng is no dependency.
! dpkg-deb -f "$deb" Depends | grep -q 'libpng' || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
root=$work/root
dpkg -x "$deb" "$root"
doc=usr/share/doc/plotter
for f in usr/bin/plotter usr/share/applications/plotter.desktop usr/share/man/man1/plotter.1.gz \
  usr/share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/plotter.png \
  $doc/copyright $doc/changelog.gz; do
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
# The Russian page is the one man finds for Russian; the English one reads in
# a terminal of ASCII alone as in one of UTF-8.
[ -s "$root/usr/share/man/ru/man1/plotter.1.gz" ] || fail "no Russian manual page in the package"
MANPATH=$root/usr/share/man LANG=C.UTF-8 man -L ru plotter 2>/dev/null | grep -q 'Сохранить  *картинку' ||
  fail "man -L ru does not show the Russian page"
MANPATH=$root/usr/share/man LANG=C.UTF-8 man -L en plotter 2>/dev/null | grep -q 'y = x·|x|' ||
  fail "the English page does not show x·|x| in UTF-8"
ascii=$(MANPATH=$root/usr/share/man LANG=C LC_ALL=C man -L en plotter 2>/dev/null)
grep -q 'y = x\*|x|' <<<"$ascii" || fail "the English page in the C locale: $(grep '|x|' <<<"$ascii")"
grep -q '<<ochistka  *ekrana>>' <<<"$ascii" || fail "the English page in the C locale: no Russian words"
! LC_ALL=C grep -q '[^[:print:][:space:]]' <<<"$ascii" || fail "the English page in the C locale is not ASCII"

# The changelog's latest entry and the manual page are of the package's version.
version=$(dpkg-deb -f "$deb" Version)
zcat "$root/$doc/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "changelog's latest version is not $version: $(head -n1 "$work/changelog")"
for page in man1 ru/man1; do
  zcat "$root/usr/share/man/$page/plotter.1.gz" | grep -q "^\.TH .*\"plotter $version\"" ||
    fail "manual page $page is not of version $version"
done

# The copyright file is machine-readable and holds LICENSE's holders and text.
copyright=$root/$doc/copyright
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright file is not in the machine-readable format: $(head -n1 "$copyright")"
holders=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qxF "Copyright: $holders" "$copyright" || fail "copyright file does not name '$holders'"
licence=$(sed '1,/^License: Expat$/d; s/^ //; s/^\.$//' "$copyright")
[ "$licence" = "$(sed '1,/^Copyright (c) /d' "$source_dir/LICENSE" | sed '1{/^$/d}')" ] ||
  fail "copyright file's licence is not LICENSE's: $licence"

if command -v lintian >/dev/null; then
  lintian_rc=0
  lintian "$deb" >"$work/lintian.log" 2>&1 || lintian_rc=$?
  ! grep '^E:' "$work/lintian.log" || fail "lintian finds errors"
  [ "$lintian_rc" = 0 ] || fail "lintian: exit code $lintian_rc: $(cat "$work/lintian.log")"
  grep '^W:' "$work/lintian.log" || true
  echo "ok: lintian finds no error"
else
  echo "lintian is not installed: the package is not checked by it"
fi
echo "ok: the package's files"

plotter=$root/usr/bin/plotter
start_x
start_plotter
started
check_close_box
echo "ok: the packaged program runs"
