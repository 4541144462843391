# The ZIP that people copy: made by CPack into a scratch folder, it holds the
# program, the README and the licence and nothing else, the texts with Windows
# line ends; the program in it is stripped, imports system DLLs only and
# carries its version, icon and manifest.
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
strings -el "$exe" | grep -qx 'Plotter of elementary functions' || fail "no version resource"
strings -el "$exe" | grep -qx '1.0.0' || fail "no version number"
echo "ok: plotter.exe ($(stat -c %s "$exe") bytes) imports $dlls; version and manifest in it"
