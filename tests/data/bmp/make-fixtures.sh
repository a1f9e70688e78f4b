#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Regenerates the BMP fixtures of this folder with ImageMagick (and derive.py for the
# variants ImageMagick does not write). The committed files are the reference; the tests
# do not run this script.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
convert ../coffee.png -resize 11x7\! "$work/src.png"
convert "$work/src.png" \( -size 11x7 gradient:white-black \) -alpha off \
  -compose copy_opacity -composite "$work/srca.png"
src="$work/src.png" srca="$work/srca.png" N="-compress none"
convert $src $N -monochrome BMP3:pal1.bmp
convert $src $N -colors 4 BMP3:pal4-4colors.bmp
convert $src $N -colors 16 BMP3:pal4.bmp
convert $src $N -colors 100 BMP3:pal8.bmp
convert $src $N -colorspace gray -type palette BMP3:gray8.bmp
convert $src $N -type truecolor BMP3:rgb24.bmp
convert $src $N -colors 16 BMP2:os2-pal4.bmp
convert $src $N -colors 100 BMP2:os2-pal8.bmp
convert $src $N -type truecolor BMP2:os2-rgb24.bmp
convert $src $N -colors 100 BMP:pal8-v5.bmp
convert $src $N -type truecolor BMP:rgb24-v5.bmp
convert $src $N -type truecolor -define bmp:subtype=RGB565 BMP:rgb565.bmp
convert $src $N -type truecolor -define bmp:subtype=RGB555 BMP:rgb555.bmp
convert $srca $N -type truecolormatte -define bmp:subtype=ARGB4444 BMP:argb4444.bmp
convert $srca $N -type truecolormatte -define bmp:subtype=ARGB1555 BMP:argb1555.bmp
convert $srca $N -type truecolormatte BMP:rgba32-v5.bmp
convert $srca $N -define bmp3:alpha=true BMP3:rgba32-bmp3.bmp
convert $src -colors 100 -compress RLE BMP3:rle8.bmp
python3 derive.py
# What ImageMagick itself decodes from each file is the reference of the tests; derive.py
# wrote the references of the files whose fields ImageMagick scales by a shift.
for f in *.bmp; do
  case "$f" in argb*|rle4.bmp|rle8-delta.bmp|rgba32-1010102.bmp|pal2.bmp|pal8-os2v2*.bmp|pal8-oversize.bmp|os2-pal8-short.bmp) continue ;; esac
  convert "$f" -depth 8 RGBA:"${f%.bmp}.rgba"
done
# ImageMagick reads no 2-bit files, misreads OS/2 2.x headers and short OS/2 tables and
# refuses oversized tables; these files hold the pixels of the files they were made from.
cp pal4-4colors.rgba pal2.rgba
cp pal8.rgba pal8-os2v2.rgba
cp pal8.rgba pal8-os2v2-16.rgba
cp pal8.rgba pal8-oversize.rgba
cp os2-pal8.rgba os2-pal8-short.rgba
