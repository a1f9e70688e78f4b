#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Renders the program's icon, resources/icons/io.github.tintavo.Tintavo.svg, to the PNG sizes
# of the hicolor theme (resources/icons/hicolor/<n>x<n>/apps/). Run after changing the SVG and
# commit the PNGs: the build installs them as they are and needs no SVG renderer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
tintavo_install_deps
icons="$here/resources/icons"
id="io.github.tintavo.Tintavo"
for n in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$icons/hicolor/${n}x${n}/apps"
  rsvg-convert -w "$n" -h "$n" "$icons/$id.svg" -o "$icons/hicolor/${n}x${n}/apps/$id.png"
done
