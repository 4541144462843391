# The ZIP that people copy and the installer, made by CPack into a scratch
# folder. The ZIP holds the program, the README and the licence and nothing
# else, the texts with Windows line ends; the program in it is stripped,
# imports system DLLs only and carries its version in English and Russian,
# its icon in eight sizes and its manifest.
#   package.bash CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
zip=$(find "$work/out" -maxdepth 1 -name 'plotter-*.zip')
[ -n "$zip" ] || fail "no ZIP made: $(ls "$work/out")"
mkdir "$work/x"
(cd "$work/x" && cmake -E tar xf "$zip")
listed=$(cd "$work/x" && find . -type f | sort | tr '\n' ' ')
top=$(basename "$zip" .zip)
[ "$listed" = "./$top/LICENSE.txt ./$top/README.txt ./$top/plotter.exe " ] || fail "the ZIP holds $listed"
for text in LICENSE.txt README.txt; do
  lines=$(wc -l <"$work/x/$top/$text")
  crlf=$(grep -c $'\r$' "$work/x/$top/$text" || true)
  [ "$lines" -gt 5 ] && [ "$crlf" = "$lines" ] || fail "$text: $crlf of $lines lines end in CR LF"
done
grep -q 'Графопостроитель' "$work/x/$top/README.txt" || fail "no Russian in the README"
grep -q 'Nothing to' "$work/x/$top/README.txt" || fail "no English in the README"
echo "ok: $(basename "$zip") holds $listed"

exe=$work/x/$top/plotter.exe
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
for dll in $dlls; do
  case $dll in
    KERNEL32.DLL | USER32.DLL | GDI32.DLL | IMM32.DLL | MSVCRT.DLL | OLE32.DLL | SHELL32.DLL | WINMM.DLL) ;;
    *) fail "plotter.exe needs $dll, which Windows does not have" ;;
  esac
done
x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug_' && fail "plotter.exe is not stripped"
# Resources: type 3 icons and 14 their group, 16 the version, 24 the manifest.
resources=$(x86_64-w64-mingw32-objdump -s -j .rsrc "$exe" | sed -n 's/^ [0-9a-f]* [0-9a-f ]\{35\}  //p' | tr -d '\n')
for want in 'true/pm' 'PerMonitorV2' 'asInvoker'; do
  [[ $resources == *"$want"* ]] || fail "the manifest lacks $want"
done
strings -el "$exe" | grep -qx '1.0.0' || fail "no version number"
# The version's texts in English and in Russian, each after its language's
# block name, and both languages in the translation list.
python3 - "$exe" <<'EOF' || fail "the version resource lacks a language"
import sys
d = open(sys.argv[1], "rb").read()
u = lambda s: s.encode("utf-16-le")
for block, text in (("040904B0", "Plotter of elementary functions"),
                    ("041904B0", "Построение графиков элементарных функций")):
    at = d.find(u(block))
    if at < 0 or d.find(u(text), at) < 0:
        sys.exit("no %s in block %s" % (text, block))
if d.find(bytes.fromhex("0904b0041904b004"), d.find(u("Translation"))) < 0:
    sys.exit("no translation list of English and Russian")
EOF
echo "ok: plotter.exe ($(stat -c %s "$exe") bytes) imports $dlls; version in English and Russian, manifest"

# The icon in every size Windows asks for at 100 % to 250 %, 32-bit; the largest a PNG.
icons=$(
  python3 - "$build/plotter.ico" <<'EOF'
import struct, sys
d = open(sys.argv[1], "rb").read()
_, kind, count = struct.unpack_from("<HHH", d, 0)
out = []
for i in range(count):
    w, h, colours, _, planes, bits, size, at = struct.unpack_from("<BBBBHHII", d, 6 + 16 * i)
    body = d[at:at + size]
    if body.startswith(b"\x89PNG\r\n\x1a\n"):
        pw, ph, depth, colour_type = struct.unpack_from(">IIBB", body, 16)
        form = "png-%dx%d-%s" % (pw, ph, "rgba" if (depth, colour_type) == (8, 6) else "other")
    else:
        hw, hh, _, hbits = struct.unpack_from("<iiHH", body, 4)
        whole = len(body) == 40 + (4 * hw + (hw + 31) // 32 * 4) * hw
        form = "bmp-%dx%d-%d" % (hw, hh // 2, hbits) if whole else "cut"
    out.append("%d:%d:%s" % (w or 256, bits, form))
print(" ".join(out))
EOF
)
want="16:32:bmp-16x16-32 20:32:bmp-20x20-32 24:32:bmp-24x24-32 32:32:bmp-32x32-32 40:32:bmp-40x40-32"
want+=" 48:32:bmp-48x48-32 64:32:bmp-64x64-32 256:32:png-256x256-rgba"
[ "$icons" = "$want" ] || fail "plotter.ico holds $icons"
echo "ok: plotter.ico holds the sizes 16 to 256 at 32 bits"

# The installer beside the ZIP (tests/wine/installer.bash runs it).
installer=$(find "$work/out" -maxdepth 1 -name 'plotter-*.exe')
[ -n "$installer" ] || fail "no installer made: $(ls "$work/out")"
echo "ok: $(basename "$installer"), $(stat -c %s "$installer") bytes"
