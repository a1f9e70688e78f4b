#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Regenerates the PNG fixtures of this folder with ImageMagick, and beside each the RGBA
# bytes ImageMagick decodes from it (the tests' reference). The tests do not run this.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
src="$work/src.png" srca="$work/srca.png"
convert ../coffee.png -resize 13x9\! "$src"
convert "$src" \( -size 13x9 gradient:white-black \) -alpha off -compose copy_opacity \
  -composite "$srca"
png() { local in="$1"; shift; convert "$in" -strip "$@"; }
png "$src" -colorspace gray -define png:color-type=0 -define png:bit-depth=1 gray1.png
png "$src" -colorspace gray -define png:color-type=0 -define png:bit-depth=2 gray2.png
png "$src" -colorspace gray -define png:color-type=0 -define png:bit-depth=4 gray4.png
png "$src" -colorspace gray -define png:color-type=0 -define png:bit-depth=8 gray8.png
png "$src" -colorspace gray -define png:color-type=0 -define png:bit-depth=16 gray16.png
png "$srca" -colorspace gray -define png:color-type=4 -define png:bit-depth=8 graya8.png
png "$srca" -colorspace gray -define png:color-type=4 -define png:bit-depth=16 graya16.png
png "$src" PNG24:rgb8.png
png "$src" PNG48:rgb16.png
png "$srca" PNG32:rgba8.png
png "$srca" PNG64:rgba16.png
png "$src" -interlace PNG PNG24:rgb8-interlaced.png
png "$srca" -interlace PNG PNG32:rgba8-interlaced.png
png "$src" -colors 2 -define png:bit-depth=1 PNG8:pal1.png
png "$src" -colors 16 -define png:bit-depth=4 PNG8:pal4.png
png "$src" -colors 60 PNG8:pal8.png
png "$srca" -channel A -threshold 50% +channel -colors 60 PNG8:pal8-trns.png
# One colour made transparent through a tRNS chunk (grey and truecolour).
png "$src" -colorspace gray -define png:color-type=0 -define png:bit-depth=8 "$work/g.png"
png "$work/g.png" -transparent "$(convert "$work/g.png" -format '%[pixel:p{0,0}]' info:)" \
  -define png:color-type=0 gray8-trns.png
png "$src" -transparent "$(convert "$src" -format '%[pixel:p{0,0}]' info:)" \
  PNG24:rgb8-trns.png
for f in *.png; do
  convert "$f" -depth 8 RGBA:"${f%.png}.rgba"
done
# A file cut short in its image data.
head -c $(($(stat -c %s rgb8.png) - 40)) rgb8.png > truncated.png
