#!/usr/bin/env bash
# The Debian package made by `cpack -G DEB`: its name, its dependencies found by
# dpkg-shlibdeps (Qt, libpng, libjpeg, UMFPACK for the solver), and its files in the install
# layout; the packaged tintavo-cli runs from the unpacked tree.
# Usage: package_test.sh BUILD_DIR VERSION APP_ID
set -uo pipefail
build="$1" version="$2" id="$3"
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
for p in libqt6widgets6 libqt6gui6 libqt6core6 libpng16-16 libjpeg62-turbo libumfpack5 zlib1g \
  qt6-translations-l10n; do
  grep -q "\b$p\b" <<<"$depends" || fail "Depends lacks $p: $depends"
done

dpkg-deb -c "$deb" | awk '{print $NF}' >"$tmp/files"
for f in ./usr/bin/tintavo ./usr/bin/tintavo-cli ./usr/lib/tintavo/libspsolver.so \
  ./usr/lib/tintavo/libtintavoapi.so "./usr/share/applications/$id.desktop" \
  "./usr/share/mime/packages/$id.xml" "./usr/share/icons/hicolor/48x48/apps/$id.png" \
  "./usr/share/icons/hicolor/scalable/apps/$id.svg" ./usr/share/man/man1/tintavo-cli.1.gz \
  ./usr/share/tintavo/Help/index.html ./usr/share/tintavo/Help/index_en.html; do
  grep -qxF "$f" "$tmp/files" || fail "the package lacks $f"
done
# Nothing outside /usr, nothing of the build folder.
grep -v '^\./usr/' "$tmp/files" | grep -qvx '\./' && fail "files outside /usr"

dpkg-deb -x "$deb" "$tmp/root"
out="$(env -i PATH=/usr/bin:/bin "$tmp/root/usr/bin/tintavo-cli" --version)"
[ "$out" = "tintavo-cli $version" ] || fail "packaged tintavo-cli --version said: $out"

[ $failures -eq 0 ] && echo "package test passed"
exit $((failures > 0))
