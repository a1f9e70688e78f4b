#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# The study behind the slow method's default weights: both formulas and the exact solve on
# colour photos turned grey, with strokes in their own colours, as PSNR against the true
# colours. Photos: tests/data's two and those of Debian's mate-backgrounds (nature, and the
# elephants), fetched with apt-get download into a scratch folder (nothing is installed).
#   scripts/weights-study.sh [BUILD_DIR [BENCHMARK_OPTIONS...]]
# BUILD_DIR defaults to build/ and must hold bench/bench_weights_study; the options go to
# that program (e.g. --benchmark_filter=Storm).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
bench=$build/bench/bench_weights_study
[ -x "$bench" ] || { echo "no $bench: build with -DTINTAVO_BENCH=ON" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && apt-get download mate-backgrounds >/dev/null)
dpkg-deb -x "$scratch"/mate-backgrounds_*.deb "$scratch/x"
mkdir "$scratch/photos"
cp "$scratch"/x/usr/share/backgrounds/mate/nature/*.jpg \
  "$scratch"/x/usr/share/backgrounds/mate/abstract/Elephants.jpg "$scratch/photos/"
TINTAVO_STUDY_PHOTOS=$scratch/photos "$bench" "$@"
