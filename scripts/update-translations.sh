#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Refreshes translations/tintavo_*.ts from the sources: new texts come in unfinished, texts that left
# the code are dropped, finished translations stay. Translate the new entries (Qt Linguist or
# any editor), then build: the catalogues are compiled with the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
lupdate="$(command -v lupdate || true)"
[ -n "$lupdate" ] || lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$lupdate" ] || { echo "update-translations: lupdate not found (package qt6-l10n-tools)" >&2; exit 2; }
cd "$root"
for ts in translations/tintavo_*.ts; do
  lang="${ts##*_}"
  lang="${lang%.ts}"
  "$lupdate" -silent -I "$root" -no-obsolete -locations relative -source-language ru -target-language "$lang" \
    Tintavo.cpp platform shell dialogs document engine -ts "$ts"
done
# Unfinished entries left for a translator:
grep -c 'type="unfinished"' translations/tintavo_*.ts || true
