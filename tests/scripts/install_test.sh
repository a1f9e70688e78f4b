#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# The install as a user gets it: `cmake --install` into a temporary prefix, then the installed
# programs run from there with no build folder on the path and no LD_LIBRARY_PATH (the slow
# method's libraries come from lib/tintavo beside bin/, never from the build folder, whose
# path no installed file holds); the desktop entry validated; the project file type and the
# entry's association looked up by xdg-mime with the prefix as XDG_DATA_HOME, as an install
# into ~/.local is found, with no step but the install.
# Usage: install_test.sh BUILD_DIR VERSION APP_ID GUI(0|1) RELEASE(0|1)
# RELEASE: a Release build without sanitizers, whose files carry no debug information (which
# names the source and build folders, as a sanitizer's reports do).
set -uo pipefail
build="$1" version="$2" id="$3" gui="$4" release="${5:-1}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_file() { [ -f "$prefix/$1" ] || fail "not installed: $1"; }
# A clean environment: only the system's own folders on the path.
run_clean() { env -i HOME="$tmp/home" PATH=/usr/bin:/bin "$@"; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "cmake --install"; exit 1; }

expect_file bin/tintavo-cli
expect_file lib/tintavo/libtintavoapi.so
expect_file lib/tintavo/libspsolver.so
expect_file share/man/man1/tintavo-cli.1.gz
expect_file share/tintavo/Help/index.html
expect_file share/tintavo/Help/index_en.html
expect_file share/tintavo/examples/example.tnv
expect_file share/doc/tintavo/copyright
expect_file share/doc/tintavo/changelog.gz

# No installed file names the build or the source folder: a program that looked there would
# load whatever another user put in a folder they can write to.
if [ "$release" = 1 ]; then
  for folder in "$(cd "$build" && pwd -P)" "$(cd "$(dirname "$0")/../.." && pwd -P)"; do
    leaks="$(grep -rlF -- "$folder" "$prefix")"
    [ -z "$leaks" ] || fail "installed files name $folder: $leaks"
  done
fi
gzip -dc "$prefix/share/man/man1/tintavo-cli.1.gz" | grep -q "^\.TH TINTAVO-CLI 1 .*Tintavo $version" ||
  fail "manual page without its version"

# The command-line tool, moved away from where it was installed to prove the library path is
# relative to the program.
mv "$prefix" "$tmp/moved" && prefix="$tmp/moved"
out="$(run_clean "$prefix/bin/tintavo-cli" --version)"
[ "$out" = "tintavo-cli $version" ] || fail "tintavo-cli --version said: $out"
# The loader's trace tells which copy of each library the slow method opened.
run_clean LD_DEBUG=files "$prefix/bin/tintavo-cli" colorize --method slow \
  "$prefix/share/tintavo/examples/example.tnv" "$tmp/result.png" >"$tmp/cli.log" 2>&1 ||
  { cat "$tmp/cli.log"; fail "installed tintavo-cli could not colorize with the slow method"; }
[ -s "$tmp/result.png" ] || fail "no result written"
for lib in libtintavoapi.so libspsolver.so; do
  grep -q "file=$prefix/lib/tintavo/$lib .*dynamically loaded" "$tmp/cli.log" ||
    fail "$lib not loaded from $prefix/lib/tintavo: $(grep "file=.*$lib" "$tmp/cli.log" | head -1)"
done
if readelf -d "$prefix/bin/tintavo-cli" | grep -E 'R(UN)?PATH' | grep -qv 'ORIGIN'; then
  fail "tintavo-cli carries an absolute library path"
fi
# With its own copy gone, the installed tool refuses the slow method rather than take the
# library the build folder still holds.
[ -f "$build/libspsolver.so" ] || fail "the build folder has no libspsolver.so to refuse"
mv "$prefix/lib/tintavo/libspsolver.so" "$tmp/libspsolver.so"
run_clean LD_DEBUG=files "$prefix/bin/tintavo-cli" colorize --method slow \
  "$prefix/share/tintavo/examples/example.tnv" "$tmp/refused.png" >"$tmp/refused.log" 2>&1
[ $? -ne 0 ] || fail "tintavo-cli colorized with its libspsolver.so gone"
grep -q "Cannot load the library libspsolver.so" "$tmp/refused.log" ||
  fail "no message naming the missing library: $(grep -v '^ *[0-9]*:' "$tmp/refused.log" | head -3)"
for folder in "$build" "$(cd "$build" && pwd -P)"; do
  if grep -qF "file=$folder/" "$tmp/refused.log"; then
    fail "tintavo-cli loaded from the build folder: $(grep -F "file=$folder/" "$tmp/refused.log" | head -1)"
  fi
done
[ ! -e "$tmp/refused.png" ] || fail "a result was written without the solver"
mv "$tmp/libspsolver.so" "$prefix/lib/tintavo/libspsolver.so"

if [ "$gui" = 1 ]; then
  expect_file bin/tintavo
  expect_file share/man/man1/tintavo.1.gz
  expect_file "share/applications/$id.desktop"
  expect_file "share/mime/packages/$id.xml"
  expect_file "share/icons/hicolor/scalable/apps/$id.svg"
  for n in 16 22 24 32 48 64 128 256 512; do
    png="share/icons/hicolor/${n}x${n}/apps/$id.png"
    expect_file "$png"
    file "$prefix/$png" | grep -q "PNG image data, $n x $n" || fail "$png is not $n x $n"
  done
  # No display at all: --version and --help answer before one is needed.
  out="$(run_clean "$prefix/bin/tintavo" --version)"
  [ "$out" = "tintavo $version" ] || fail "tintavo --version said: $out"
  run_clean "$prefix/bin/tintavo" --help | grep -q -- "--version" || fail "tintavo --help"
  # In the locale's language, the installed catalogue's for English.
  run_clean LANG=en_US.UTF-8 "$prefix/bin/tintavo" --help 2>/dev/null |
    grep -q "Displays the program's version" || fail "LANG=en_US.UTF-8 tintavo --help not in English"
  run_clean LANG=ru_RU.UTF-8 "$prefix/bin/tintavo" --help 2>/dev/null |
    grep -q "Показать версию программы" || fail "LANG=ru_RU.UTF-8 tintavo --help not in Russian"
  if readelf -d "$prefix/bin/tintavo" | grep -E 'R(UN)?PATH' | grep -qv 'ORIGIN'; then
    fail "tintavo carries an absolute library path"
  fi
  # An unknown option is refused once Qt has taken its own.
  run_clean QT_QPA_PLATFORM=offscreen "$prefix/bin/tintavo" --no-such-option >/dev/null 2>&1
  [ $? -eq 2 ] || fail "tintavo took an unknown option"

  desktop="$prefix/share/applications/$id.desktop"
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  grep -qx "Exec=tintavo %F" "$desktop" || fail "Exec line"
  grep -qx "Icon=$id" "$desktop" || fail "Icon line"
  grep -q "^MimeType=.*application/x-tintavo-project;" "$desktop" || fail "MimeType line"

  expect_file "share/metainfo/$id.metainfo.xml"
  # The metainfo, the desktop entry and the icon together, as a software centre reads them.
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate-tree --no-net "$prefix" >"$tmp/tree.log" 2>&1 ||
      { cat "$tmp/tree.log"; fail "appstreamcli validate-tree"; }
  fi
  # The file type and the association, as a desktop finds them in the user's data folder when
  # the prefix was ~/.local: the install brought both databases up to date itself.
  data="$prefix/share"
  mkdir -p "$tmp/home"
  [ -f "$data/mime/mime.cache" ] || fail "the install left the MIME database out of date"
  grep -q "application/x-tintavo-project=$id.desktop" "$data/applications/mimeinfo.cache" ||
    fail "the install left the desktop database out of date"
  cp "$prefix/share/tintavo/examples/example.tnv" "$tmp/Photo Project.TNV"
  # Found by its content too, whatever it is called.
  cp "$prefix/share/tintavo/examples/example.tnv" "$tmp/unnamed"
  for f in "$tmp/Photo Project.TNV" "$tmp/unnamed"; do
    type="$(run_clean XDG_DATA_HOME="$data" XDG_DATA_DIRS=/usr/share xdg-mime query filetype "$f")"
    [ "$type" = "application/x-tintavo-project" ] || fail "xdg-mime called $(basename "$f") $type"
  done
  app="$(run_clean XDG_DATA_HOME="$data" XDG_DATA_DIRS=/usr/share \
    xdg-mime query default application/x-tintavo-project)"
  [ "$app" = "$id.desktop" ] || fail "the default program for projects is \"$app\""
fi

[ $failures -eq 0 ] && echo "install test passed"
exit $((failures > 0))
