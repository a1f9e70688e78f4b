#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Regenerates resources/examples/example.tnv, the project that ./run opens on a fresh start:
# a greyscale copy of tests/data/chelsea.png with a few colour strokes, each painted in the
# colour the photo itself has under the stroke. Needs ImageMagick and a built tintavo-cli
# (build/tintavo-cli, or the path in TINTAVO_CLI).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${TINTAVO_CLI:-$here/build/tintavo-cli}"
out="$here/resources/examples/example.tnv"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A project holds 8 bytes per pixel: 60 % of the photo keeps it near 400 KB.
convert "$here/tests/data/chelsea.png" -resize 271x180! "PNG24:$work/colour.png"
convert "$work/colour.png" -colorspace Gray -type TrueColor "PNG24:$work/grey.png"

# The mean colour of the photo over a 7 x 7 patch around (x, y), as #RRGGBB.
sample() {
  convert "$work/colour.png" -crop "7x7+$(($1 - 3))+$(($2 - 3))" +repage -scale '1x1!' \
    -depth 8 -format '#%[hex:p{0,0}]' info:
}

# Strokes: "x y" of the point whose colour the stroke takes, then the polyline.
strokes=(
  "100 76|92,78 100,76 108,74"            # left eye, below the pupil
  "196 88|190,90 197,88 203,85"           # right eye
  "157 143|150,142 157,143 163,141"       # nose
  "150 28|120,30 150,28 180,34"           # forehead
  "45 95|30,80 45,95 52,115"              # left cheek
  "225 118|215,105 225,118 232,135"       # right cheek
  "125 168|95,170 125,168 160,172"        # chest
  "128 152|118,148 128,152 138,156"       # muzzle, left of the nose
  "182 150|176,154 182,150 190,147"       # muzzle, right of the nose
  "262 120|260,95 262,120 264,150"        # background, right
  "255 40|250,15 255,40 262,70"           # background, top right
  "20 20|10,10 20,20 28,35"               # ear and background, top left
)
draw=()
for s in "${strokes[@]}"; do
  read -r x y <<<"${s%%|*}"
  draw+=(-stroke "$(sample "$x" "$y")" -draw "polyline ${s#*|}")
done
# Exact black is "no mark"; strokes without anti-aliasing keep their colour to the edge.
convert -size 271x180 xc:black +antialias -fill none -strokewidth 5 "${draw[@]}" \
  "PNG24:$work/marks.png"

"$cli" pack "$work/grey.png" "$work/marks.png" "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
