#!/usr/bin/env bash
# The installer as a person without an administrator's rights uses it: a
# silent install (/S) into the session's fresh prefix puts the program, its
# texts and the uninstaller into the user's own programs folder, a Start-menu
# shortcut to the program with its icon and an Apps & features entry; the
# program starts from there; the uninstaller takes away every file, the
# shortcut and the entry.
#   installer.bash CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
source "$(dirname "$0")/wine.bash" "$build/plotter.exe"
# No desktop menu entries made from the shortcut (the session's home keeps them anyway).
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

"$cpack" -G NSIS --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
installer=$(find "$work/out" -maxdepth 1 -name 'plotter-*.exe')
[ -n "$installer" ] || fail "no installer made: $(ls "$work/out")"

users=$WINEPREFIX/drive_c/users/$(id -un)
folder=$users/AppData/Local/Programs/Plotter
shortcut="$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Plotter.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\plotter'
win_folder="C:\\users\\$(id -un)\\AppData\\Local\\Programs\\Plotter"
[ ! -e "$folder" ] || fail "the prefix has the program already"

"$wine" "$installer" /S </dev/null >"$work/install.log" 2>&1 || fail "the installer ended with $?"
listed=$(cd "$folder" && find . | sort | tr '\n' ' ')
[ "$listed" = ". ./LICENSE.txt ./README.txt ./plotter.exe ./uninstall.exe " ] ||
  fail "installed: $listed"
echo "ok: installed into the user's programs folder: $listed"

# The shortcut's target, working folder and icon, read from the link's binary
# form: its LinkInfo's local path and its Unicode string data.
[ -f "$shortcut" ] || fail "no Start-menu shortcut: $(ls "$(dirname "$shortcut")")"
link=$(python3 - "$shortcut" <<'EOF'
import struct, sys
d = open(sys.argv[1], "rb").read()
flags, = struct.unpack_from("<I", d, 0x14)
icon_index, = struct.unpack_from("<i", d, 0x38)
at = 0x4C
if flags & 1:  # an ID list
    at += 2 + struct.unpack_from("<H", d, at)[0]
target = ""
if flags & 2:  # link info
    size, = struct.unpack_from("<I", d, at)
    base = at + struct.unpack_from("<I", d, at + 16)[0]
    target = d[base:d.index(b"\0", base)].decode("latin-1")
    at += size
strings = []
for bit in (4, 8, 16, 32, 64):  # name, relative path, working folder, arguments, icon
    if flags & bit:
        n, = struct.unpack_from("<H", d, at)
        strings.append((bit, d[at + 2:at + 2 + 2 * n].decode("utf-16-le").rstrip("\0")))
        at += 2 + 2 * n
s = dict(strings)
print(target, s.get(16, ""), s.get(32, ""), s.get(64, ""), icon_index, sep="|")
EOF
)
want="$win_folder\\plotter.exe|$win_folder||$win_folder\\plotter.exe|0"
[ "$link" = "$want" ] || fail "the shortcut is $link, not $want"
echo "ok: the shortcut starts $win_folder\\plotter.exe with its icon"

# The entry of Apps & features.
entry=$("$wine" reg query "$key" 2>&1 | tr -d '\r\0') || fail "no uninstall entry: $entry"
for want in "DisplayName    REG_SZ    Plotter" "DisplayVersion    REG_SZ    1.0.0" \
  "Publisher    REG_SZ    plotter developers" "DisplayIcon    REG_SZ    $win_folder\\plotter.exe,0" \
  "UninstallString    REG_SZ    \"$win_folder\\uninstall.exe\"" "InstallLocation    REG_SZ    $win_folder"; do
  grep -qF "    $want" <<<"$entry" || fail "the entry lacks $want: $entry"
done
echo "ok: the Apps & features entry names version, publisher, icon and uninstaller"

# The program from its installed place, closed by its close box.
plotter=$folder/plotter.exe
start_plotter
started
at 195 5
xdotool click 1
wait_exit
[ "$exit_code" = 0 ] || fail "the installed program ended with $exit_code"
echo "ok: the installed program runs"

# The uninstaller runs a copy of itself, which ends after the one started here.
"$wine" "$folder/uninstall.exe" /S </dev/null >"$work/uninstall.log" 2>&1 ||
  fail "the uninstaller ended with $?"
for _ in $(seq 100); do
  [ -e "$folder" ] || [ -e "$shortcut" ] || break
  sleep 0.1
done
[ ! -e "$folder" ] || fail "left behind: $(cd "$folder" && find . | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the shortcut is left behind"
if "$wine" reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is left behind"; fi
echo "ok: uninstalled: no file, shortcut or entry left"
