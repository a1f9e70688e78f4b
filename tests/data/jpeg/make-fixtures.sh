#!/usr/bin/env bash
# Regenerates the JPEG fixtures of this folder with ImageMagick, and beside each the RGBA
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
for f in *.jpg; do
  convert "$f" -colorspace sRGB -depth 8 RGBA:"${f%.jpg}.rgba"
done
# Cut short inside the entropy-coded data.
head -c $(($(stat -c %s rgb.jpg) - 60)) rgb.jpg > truncated.jpg
