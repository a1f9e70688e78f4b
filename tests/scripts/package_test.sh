#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# The Debian package made by `cpack -G DEB`: its name, its dependencies found by
# dpkg-shlibdeps (Qt, libpng, libjpeg, UMFPACK for the solver) and its recommendations, and its
# files in the install layout; no maintainer scripts; the changelog's newest entry is this
# version; the packaged tintavo-cli runs from the unpacked tree. Where lintian and
# hardening-check are installed (scripts/deps.sh installs them): lintian finds no error and no
# warning, and the programs and libraries are hardened.
# Usage: package_test.sh BUILD_DIR VERSION APP_ID HARDENED(0|1)
set -uo pipefail
build="$1" version="$2" id="$3" hardened="${4:-1}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$tmp" && cpack -G DEB -B "$tmp" --config "$build/CPackConfig.cmake") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack"; exit 1; }
arch="$(dpkg --print-architecture)"
deb="$tmp/tintavo_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$tmp"; fail "no $deb"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = tintavo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libqt6widgets6 libqt6gui6 libqt6core6 libpng16-16 libjpeg62-turbo libumfpack5 zlib1g; do
  grep -q "\b$p\b" <<<"$depends" || fail "Depends lacks $p: $depends"
done
# Qt's catalogues only translate Qt's own dialogs: the program runs without them.
recommends="$(dpkg-deb -f "$deb" Recommends)"
grep -q "\bqt6-translations-l10n\b" <<<"$recommends" || fail "Recommends lacks Qt's catalogues"
grep -q "\bqt6-translations-l10n\b" <<<"$depends" && fail "Qt's catalogues are a hard dependency"

# The private libraries need no ldconfig: no maintainer script at all.
dpkg-deb -e "$deb" "$tmp/control"
for script in preinst postinst prerm postrm triggers; do
  [ -e "$tmp/control/$script" ] && fail "the package has a $script"
done

dpkg-deb -c "$deb" | awk '{print $NF}' >"$tmp/files"
for f in ./usr/bin/tintavo ./usr/bin/tintavo-cli ./usr/lib/tintavo/libspsolver.so \
  ./usr/lib/tintavo/libtintavoapi.so "./usr/share/applications/$id.desktop" \
  "./usr/share/mime/packages/$id.xml" "./usr/share/icons/hicolor/48x48/apps/$id.png" \
  "./usr/share/icons/hicolor/scalable/apps/$id.svg" ./usr/share/man/man1/tintavo-cli.1.gz \
  ./usr/share/tintavo/Help/index.html ./usr/share/tintavo/Help/index_en.html \
  ./usr/share/doc/tintavo/copyright ./usr/share/doc/tintavo/changelog.gz \
  "./usr/share/metainfo/$id.metainfo.xml"; do
  grep -qxF "$f" "$tmp/files" || fail "the package lacks $f"
done
# Nothing outside /usr, nothing of the build folder.
grep -v '^\./usr/' "$tmp/files" | grep -qvx '\./' && fail "files outside /usr"

dpkg-deb -x "$deb" "$tmp/root"
out="$(env -i PATH=/usr/bin:/bin "$tmp/root/usr/bin/tintavo-cli" --version)"
[ "$out" = "tintavo-cli $version" ] || fail "packaged tintavo-cli --version said: $out"

# The changelog speaks of this version; the copyright file is the machine-readable kind.
top="$(gzip -dc "$tmp/root/usr/share/doc/tintavo/changelog.gz" | head -1)"
[[ "$top" == "tintavo ($version) "* ]] || fail "the changelog's newest entry is: $top"
head -1 "$tmp/root/usr/share/doc/tintavo/copyright" |
  grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "copyright is not machine-readable"

if command -v lintian >/dev/null; then
  lintian --pedantic -I --tag-display-limit 0 --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 ||
    { cat "$tmp/lintian.log"; fail "lintian"; }
  # Any error or warning fails; of the informational tags only the one the README explains
  # stays: the help pages are the program's data, which F1 opens, not documents for users.
  grep -E '^[EW]: ' "$tmp/lintian.log" && fail "lintian found errors or warnings"
  # A build other than Release is not hardened, and says so.
  expected=' package-contains-documentation-outside-usr-share-doc \[usr/share/tintavo/Help/'
  [ "$hardened" = 1 ] || expected="$expected| hardening-no-"
  grep -E '^[IP]: ' "$tmp/lintian.log" | grep -Ev "$expected" &&
    fail "lintian found new informational tags"
else
  echo "lintian not installed: not checked"
fi

if [ "$hardened" != 1 ]; then
  echo "not a hardened (Release) build: hardening not checked"
elif command -v hardening-check >/dev/null; then
  # Debian 12's C start files carry no CET marks, so no program linked against them can
  # (/usr/bin/ls has none either): control-flow protection is not asked for. The two libraries
  # copy only through pointers their caller passes, whose size the compiler cannot know, so
  # fortify has no call to check there (they are built with it all the same).
  hardening-check -q --nocfprotection "$tmp/root/usr/bin/tintavo" "$tmp/root/usr/bin/tintavo-cli" ||
    fail "hardening-check on the programs"
  hardening-check -q --nocfprotection --nofortify "$tmp/root/usr/lib/tintavo/libspsolver.so" \
    "$tmp/root/usr/lib/tintavo/libtintavoapi.so" || fail "hardening-check on the libraries"
else
  echo "hardening-check not installed: not checked"
fi

[ $failures -eq 0 ] && echo "package test passed"
exit $((failures > 0))
