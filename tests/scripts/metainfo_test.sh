#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# The AppStream metainfo and the desktop entry as software centres read them: both valid
# (appstreamcli and desktop-file-validate, where installed: scripts/deps.sh installs them), the
# newest release is this version, and what the metainfo says the package provides is what the
# desktop entry, the file type and the install give.
# Usage: metainfo_test.sh SOURCE_DIR VERSION APP_ID
set -uo pipefail
src="$1" version="$2" id="$3"
metainfo="$src/resources/desktop/$id.metainfo.xml"
desktop="$src/resources/desktop/$id.desktop"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if command -v appstreamcli >/dev/null; then
  # No network: the screenshot's address is checked for its form only.
  appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
else
  echo "appstreamcli not installed: not validated"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi

# One line per value the checks below read.
query() { python3 -c '
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for e in root.findall(sys.argv[2]):
    print(e.get(sys.argv[3]) if len(sys.argv) > 3 else (e.text or "").strip())
' "$metainfo" "$@"; }

[ "$(query id)" = "$id" ] || fail "id is $(query id)"
newest="$(query releases/release version | head -1)"
[ "$newest" = "$version" ] || fail "the newest release is $newest, the project is $version"
[ "$(query launchable)" = "$id.desktop" ] || fail "launchable is $(query launchable)"
[ "$(query project_license)" = "GPL-3.0-or-later" ] || fail "project_license"
[ "$(query content_rating type)" = "oars-1.1" ] || fail "no OARS content rating"
[ -n "$(query screenshots/screenshot/image)" ] || fail "no screenshot"
# The summary and the description in English and in Russian.
xml="{http://www.w3.org/XML/1998/namespace}lang"
for tag in summary description/p; do
  [ -n "$(query "$tag[@$xml='ru']")" ] || fail "no Russian $tag"
  python3 -c "
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
sys.exit(0 if any(e.get('$xml') is None for e in root.findall('$tag')) else 1)" "$metainfo" ||
    fail "no English $tag"
done
# What it provides: both programs and the project type the desktop entry opens.
binaries="$(query provides/binary | sort | tr '\n' ' ')"
[ "$binaries" = "tintavo tintavo-cli " ] || fail "provided binaries: $binaries"
type="$(query provides/mediatype)"
grep -q "<mime-type type=\"$type\">" "$src/resources/desktop/$id.xml" ||
  fail "$type is not the project type"
grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry does not open $type"

[ $failures -eq 0 ] && echo "metainfo test passed"
exit $((failures > 0))
