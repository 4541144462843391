#!/usr/bin/env bash
# The catalogue of our own messages: po/ru.po is a valid gettext catalogue
# whose %s places match; it holds the texts the code passes to tr and no
# others (the build itself refuses a text without its translation); the title
# it gives the window is the desktop entry's name; and pogen,
# which compiles it, refuses a catalogue that is not complete.
#   po.sh SOURCE_DIR POGEN
set -euo pipefail
root=$1 pogen=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v xgettext >/dev/null || fail "no xgettext (Debian package gettext: tools/deps.sh)"
cd "$root"

msgfmt --check --output-file=/dev/null po/ru.po 2>"$work/msgfmt" || fail "msgfmt: $(cat "$work/msgfmt")"
echo "ok: msgfmt --check takes po/ru.po"

find app readout mouse graphics platform -name '*.cpp' -o -name '*.h' | sort >"$work/sources"
xgettext --language=C++ --keyword= --keyword=tr --from-code=UTF-8 --files-from="$work/sources" \
  --output="$work/plotter.pot" || fail "xgettext"
[ -s "$work/plotter.pot" ] || fail "xgettext found no text passed to tr"
msgcmp po/ru.po "$work/plotter.pot" 2>"$work/missing" ||
  fail "texts without their Russian in po/ru.po: $(cat "$work/missing")"
msgcmp --use-untranslated "$work/plotter.pot" po/ru.po 2>"$work/unused" ||
  fail "po/ru.po holds texts the code does not use: $(cat "$work/unused")"
echo "ok: po/ru.po holds the texts the code passes to tr, $(grep -c '^msgid "[^"]' po/ru.po) of them"

# The window's title is the desktop entry's name, in either language.
title_ru=$(msgattrib --no-wrap --translated po/ru.po | awk '/^msgid "Plotter"$/ {getline; print}' |
  sed 's/^msgstr "\(.*\)"$/\1/')
grep -qx 'Name=Plotter' docs/plotter.desktop || fail "the desktop entry is not named Plotter"
grep -qxF "Name[ru]=$title_ru" docs/plotter.desktop ||
  fail "the desktop entry's Russian name is not the title's, $title_ru"
echo "ok: the title is the desktop entry's name, Plotter and $title_ru"

# Broken catalogues, each from a good one by one change.
good='msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "picture saved as %s"
msgstr "рисунок сохранён: %s"
'
printf '%s' "$good" >"$work/good.po"
"$pogen" "$work/good.h" "$work/good.po" || fail "pogen refuses a good catalogue"
grep -qF '{"picture saved as %s", "рисунок сохранён: %s"},' "$work/good.h" ||
  fail "pogen's table: $(cat "$work/good.h")"
# Fails unless pogen refuses the good catalogue with $2 in place of $3.
refused() {
  printf '%s' "${good/"$2"/"$3"}" >"$work/bad.po"
  ! "$pogen" "$work/bad.h" "$work/bad.po" 2>"$work/pogen.err" || fail "pogen takes $1"
  grep -q 'bad.po:[0-9]*: ' "$work/pogen.err" || fail "pogen's error for $1: $(cat "$work/pogen.err")"
}
translation='msgstr "рисунок сохранён: %s"'
refused "an untranslated text" "$translation" 'msgstr ""'
refused "a fuzzy translation" 'msgid "picture' $'#, fuzzy\nmsgid "picture'
refused "a place too few" "$translation" 'msgstr "рисунок сохранён"'
refused "a directive other than %s" "$translation" 'msgstr "рисунок сохранён: %s %d"'
refused "a text twice" "$translation" "$translation"$'\n\nmsgid "picture saved as %s"\nmsgstr "x %s"'
refused "a plural form" "$translation" $'msgid_plural "pictures saved as %s"\nmsgstr[0] "x %s"'
echo "ok: pogen refuses an incomplete catalogue"
