#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# The include-rule check on small trees that use the real level table: one file includes
# one other, and the check must pass or fail as each row says.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
check="$here/scripts/check-includes.sh"

# including file | its kind | included file | its kind | expected
# (kind: qt = the module includes a Qt header, core = it does not)
cases='
formats/Png.cpp          core platform/gr32/GR32.h      core pass
formats/Png.cpp          core platform/SafeFile.h       core pass
formats/Png.cpp          core engine/Colorize.h         core fail
engine/Colorize.cpp      core spsolver/spsolver.h       core pass
engine/Colorize.cpp      core formats/FileFormats.h     core fail
engine/cThread.cpp       qt   engine/Colorize.h         core pass
document/Brushes.cpp     core document/UndoRedo.h       core pass
document/Brushes.cpp     core document/CHILDWIN.h       qt   fail
document/Brushes.cpp     core engine/Colorize.h         core fail
document/CHILDWIN.cpp    qt   shell/MAIN.h              qt   fail
document/CHILDWIN.cpp    qt   dialogs/hint.h            qt   fail
document/CHILDWIN.cpp    qt   dialogs/Utils.h           core fail
document/CHILDWIN.cpp    qt   platform/ImgView32.h      qt   pass
document/CHILDWIN.cpp    qt   platform/gr32/QtBitmap32.h qt  pass
dialogs/uOptions.cpp     qt   platform/IniFile.h        core pass
platform/ImgView32.cpp   qt   dialogs/HSLRingPicker.h   qt   fail
platform/IniFile.cpp     core platform/ImgView32.h      qt   fail
shell/MAIN.cpp           qt   document/CHILDWIN.h       qt   pass
shell/MAIN.cpp           qt   engine/cThread.h          qt   pass
shell/Presets.cpp        core dialogs/Utils.h           core fail
cli/Args.cpp             core engine/Colorize.h         core pass
cli/Args.cpp             core formats/FileFormats.h     core pass
cli/Args.cpp             core shell/MAIN.h              qt   fail
cli/Args.cpp             core document/Brushes.h        core fail
fuzz/png_reader.cpp      core formats/PngFormat.h       core pass
fuzz/png_reader.cpp      core engine/Colorize.h         core fail
formats/Png.cpp          core tests/engine/Fixtures.h   core fail
Tintavo.cpp              qt   shell/Startup.h           qt   pass
Tintavo.cpp              qt   document/CHILDWIN.h       qt   fail
'

write_file() {  # path kind [include]
  mkdir -p "$(dirname "$1")"
  { [ "$2" = qt ] && echo '#include <QWidget>'; [ -n "${3:-}" ] && echo "#include \"$3\""; echo; } >"$1"
}

failures=0
while read -r from fromkind to tokind expected; do
  [ -n "$from" ] || continue
  tree="$(mktemp -d)"
  mkdir -p "$tree/docs"
  cp "$here/docs/architecture.md" "$tree/docs/"
  target="$tree/$to"
  case "$to" in spsolver/* | tintavoapi/*) target="$tree/extlib/$to" ;; esac
  write_file "$target" "$tokind"
  write_file "$tree/$from" "$fromkind" "$to"
  if "$check" "$tree" >/dev/null; then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $from ($fromkind) including $to ($tokind): expected $expected, got $got"
    failures=$((failures + 1))
  fi
  rm -rf "$tree"
done <<<"$cases"

# A unit missing from the table is an error too, not a silent pass.
tree="$(mktemp -d)"
mkdir -p "$tree/docs"
grep -v '`fuzz`' "$here/docs/architecture.md" >"$tree/docs/architecture.md"
write_file "$tree/fuzz/x.cpp" core
if "$check" "$tree" >/dev/null; then
  echo "FAIL: a unit without a row passed"
  failures=$((failures + 1))
fi
rm -rf "$tree"

# So is a folder of sources the table has never heard of, or a source at the top level.
for stray in viewer/Thumbs.cpp Stray.cpp; do
  tree="$(mktemp -d)"
  mkdir -p "$tree/docs"
  cp "$here/docs/architecture.md" "$tree/docs/"
  write_file "$tree/$stray" core platform/gr32/GR32.h
  write_file "$tree/platform/gr32/GR32.h" core
  if "$check" "$tree" >/dev/null; then
    echo "FAIL: $stray, in no unit, passed"
    failures=$((failures + 1))
  fi
  rm -rf "$tree"
done

[ $failures -eq 0 ] && echo "include rules: all cases as expected"
exit $((failures > 0))
