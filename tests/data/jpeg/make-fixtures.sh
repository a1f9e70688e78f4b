#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Regenerates the JPEG fixtures of this folder with ImageMagick (and libjpeg-turbo's tools), and beside each the RGBA
# bytes ImageMagick decodes from it (the tests' reference). The tests do not run this.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
src="$work/src.png"
convert ../coffee.png -resize 24x16\! "$src"
convert "$src" -strip -quality 90 rgb.jpg
convert "$src" -strip -quality 90 -interlace JPEG progressive.jpg
convert "$src" -strip -colorspace gray -quality 90 gray.jpg
convert "$src" -strip -colorspace CMYK -quality 90 cmyk.jpg
for f in rgb progressive gray cmyk; do
  convert "$f.jpg" -colorspace sRGB -depth 8 RGBA:"$f.rgba"
done
# Cut short inside the entropy-coded data.
head -c $(($(stat -c %s rgb.jpg) - 60)) rgb.jpg > truncated.jpg

# One photo, and one with a flat black bottom, in the progressions of real encoders: all
# lossless transcodings (jpegtran, libjpeg-turbo-progs) of one baseline file, so they decode
# to the same pixels. Arithmetic coding drops the zero bytes that end a scan, so the flat
# one's data ends before its last rows.
convert ../coffee.png -resize 240x160\! "$work/photo.ppm"
convert "$work/photo.ppm" -fill black -draw "rectangle 0,112 240,160" "$work/flat-bottom.ppm"
{
  echo "0,1,2: 0-0, 0, 0;"
  for k in $(seq 1 63); do echo "0: $k-$k, 0, 0;"; done
  echo "1: 1-63, 0, 0;"
  echo "2: 1-63, 0, 0;"
} >"$work/one-coef.scans"
for p in photo flat-bottom; do
  cjpeg -quality 80 "$work/$p.ppm" >"$p.jpg"
  jpegtran -progressive "$p.jpg" >"$p-progressive.jpg"
  jpegtran -arithmetic "$p.jpg" >"$p-arith.jpg"
  jpegtran -arithmetic -progressive "$p.jpg" >"$p-arith-progressive.jpg"
  jpegtran -scans "$work/one-coef.scans" "$p.jpg" >"$p-one-coef-scans.jpg"
done

# A smooth picture coded arithmetically: some 30 blocks to a byte, within a factor of two of
# the JPEG reader's least data for arithmetic-coded files (a byte for 64 blocks).
convert -size 2048x2048 gradient:black-white -depth 8 "$work/gradient.pgm"
cjpeg -grayscale -arithmetic -quality 70 "$work/gradient.pgm" >smooth-arith.jpg
