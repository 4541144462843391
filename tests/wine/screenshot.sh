#!/usr/bin/env bash
# Ctrl+F5 saves the picture as the program drew it: a palette PNG in the
# Pictures folder (else the current one) that decodes to the frame's colour
# numbers and the screen's palette, without the mouse pointer, under a new
# name each time; standard error names the file, and the title names it for a
# few seconds.
set -euo pipefail
source "$(dirname "$0")/wine.bash"
name_pattern='^plotter-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png$'

# Waits for standard error's line number $1 naming a saved picture; sets
# picture to its path here.
wait_picture() {
  local line=""
  for _ in $(seq 50); do
    line=$(tr -d '\r' <"$work/stderr" | sed -n 's/^plotter: picture saved as //p' | sed -n "$1p")
    [ -n "$line" ] && break
    sleep 0.1
  done
  [ -n "$line" ] || fail "no picture number $1: $(cat "$work/stderr")"
  picture=$(cd "$2" && "$wine" winepath -u "$line" 2>/dev/null)
  [ -f "$picture" ] || fail "standard error names $line, which is not there"
  [[ $(basename "$picture") =~ $name_pattern ]] || fail "named $(basename "$picture")"
}

# The file decoded here (zlib alone), against the frame as the screen shows it
# at scale 3 on bars: its size, type and palette, and each pixel's colour
# through the palette. Prints the colour numbers at frame pixels given as
# x,y after the file.
check_picture() {
  screen_frame "$work/frame.ppm"
  python3 - "$1" "$work/frame.ppm" "${@:2}" <<'PY'
import struct, sys, zlib
png, ppm, places = sys.argv[1], sys.argv[2], sys.argv[3:]
data = open(png, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
at, chunks = 8, {}
while at < len(data):
    n, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + n]
    crc, = struct.unpack(">I", data[at + 8 + n:at + 12 + n])
    assert zlib.crc32(kind + body) == crc, "bad CRC in " + kind.decode()
    chunks.setdefault(kind, b"")
    chunks[kind] += body
    at += 12 + n
w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
assert (w, h, depth, colour, interlace) == (640, 480, 8, 3, 0), (w, h, depth, colour, interlace)
palette = [chunks[b"PLTE"][i:i + 3] for i in range(0, len(chunks[b"PLTE"]), 3)]
# The plotter's 16 colours, entry 0 showing the background, blue.
want = ["0000AA", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA", "AA5500", "AAAAAA",
        "555555", "5555FF", "55FF55", "55FFFF", "FF5555", "FF55FF", "FFFF55", "FFFFFF"]
assert [p.hex().upper() for p in palette] == want, [p.hex() for p in palette]
raw = zlib.decompress(chunks[b"IDAT"])
assert len(raw) == h * (w + 1), len(raw)
rows = [raw[y * (w + 1):(y + 1) * (w + 1)] for y in range(h)]
assert all(r[0] == 0 for r in rows), "a row with a filter"
screen = open(ppm, "rb").read()
assert screen.startswith(b"P6\n640 480\n255\n"), screen[:20]
pixels = screen[len(b"P6\n640 480\n255\n"):]
differ = sum(palette[rows[y][1 + x]] != pixels[3 * (y * w + x):3 * (y * w + x) + 3]
             for y in range(h) for x in range(w))
assert differ == 0, "%d pixels differ from the screen" % differ
for p in places:
    x, y = map(int, p.split(","))
    print(rows[y][1 + x], end=" ")
print()
PY
}

pictures="$WINEPREFIX/drive_c/users/$(id -un)/Pictures"
start_window
# While y=k*x+b reads its numbers the pointer is hidden: the picture must be
# the frame the screen shows.
prompt_without_pointer
xdotool key ctrl+F5
wait_picture 1 "$work"
first=$picture
saved_as=$(tr -d '\r' <"$work/stderr" | sed -n 's/^plotter: picture saved as //p' | head -n1)
wait_title "$win" "Picture saved: $(printf %s "$saved_as" | tr -s '\\' /)"
[ "$(dirname "$first")" -ef "$pictures" ] || fail "saved in $(dirname "$first"), not in $pictures"
# The field is colour 0, the axes colour 6 (brown).
numbers=$(check_picture "$first" 300,200 319,155) || fail "the picture is not the frame"
[ "$numbers" = "0 6 " ] || fail "colour numbers $numbers at the field and the axis"
[ "$(identify -format '%wx%h %[type]' "$first")" = "640x480 Palette" ] ||
  fail "ImageMagick reads $(identify -format '%wx%h %[type]' "$first")"
check_second_picture "$work"
echo "ok: the picture is the frame, in Pictures, under a new name each time"

# With the pointer shown over the field, the picture still holds the field.
picture_with_pointer "$work"
numbers=$(python3 - "$picture" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at, idat = 8, b""
while at < len(data):
    n, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT": idat += data[at + 8:at + 8 + n]
    at += 12 + n
raw = zlib.decompress(idat)
print(raw[305 * 641 + 1 + 402], raw[189 * 641 + 1 + 369])
PY
)
[ "$numbers" = "0 2" ] || fail "colour numbers $numbers under the pointer and on the curve"
echo "ok: without the pointer"

# Without a Pictures folder: the current one.
kill "$plotter_pid"
wait "$plotter_pid" 2>/dev/null || true
rm -rf "$pictures"
mkdir -p "$work/cwd"
start_window "$work/cwd"
xdotool key ctrl+F5
wait_picture 1 "$work/cwd"
[ "$(dirname "$picture")" -ef "$work/cwd" ] || fail "saved in $(dirname "$picture"), not the current folder"
wait_title "$win" "Picture saved: [A-Z]:/*/$(basename "$picture")"
echo "ok: the current folder, named from its drive in the title"
mkdir -p "$pictures"
