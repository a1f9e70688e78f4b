#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Runs every fuzz target of a fuzz build for a bounded time, seeded from fuzz/corpus/<name>;
# the targets run side by side, each for the whole time, so the stage takes that time once.
# Each input is held to a memory and time limit that a bomb (a small file making the reader
# allocate or work far beyond its size) would exceed: the PNG and JPEG readers accept inputs
# up to 4 KB, whose largest honest pictures (deflate at 1032:1, arithmetic coding at 64
# blocks a byte) stay near 150 MB, some 500 MB with the sanitizer's quarantine.
set -uo pipefail
build="$1"
seconds="${2:-60}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# One target in a folder of its own; its exit status and log stay in the scratch folder.
fuzz_one() {
  local exe="$1" name="$2" work="$scratch/$2"
  mkdir -p "$work/corpus"
  [ -d "$here/fuzz/corpus/$name" ] && cp -r "$here/fuzz/corpus/$name/." "$work/corpus/"
  local limits
  case "$name" in
    png_reader | jpeg_reader) limits=(-rss_limit_mb=1024 -max_len=4096 -timeout=10) ;;
    # 64 KB reach every limit of colors.ini but the file size: 20000 entries, 32 levels,
    # 1024-byte lines; the reader's work and memory are a small multiple of the input (the
    # rest of the limit is the sanitizer's quarantine).
    presets_reader) limits=(-rss_limit_mb=1024 -max_len=65536 -timeout=10) ;;
    *) limits=(-rss_limit_mb=2048 -max_len=65536 -timeout=60) ;;
  esac
  (cd "$work" && "$exe" -max_total_time="$seconds" "${limits[@]}" -print_final_stats=0 \
    corpus >log 2>&1)
  echo $? >"$work/status"
}

names=()
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  name="${name#fuzz_}"
  names+=("$name")
  fuzz_one "$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")" "$name" &
done
echo "fuzzing ${names[*]} side by side for ${seconds}s"
wait

status=0
for name in "${names[@]}"; do
  work="$scratch/$name"
  if [ "$(cat "$work/status" 2>/dev/null)" != 0 ]; then
    echo "--- $name FAILED:"
    tail -n 60 "$work/log"
    status=1
  else
    echo "$name: $(grep -E '^#[0-9]+.*DONE' "$work/log" | tail -n 1)"
  fi
done
exit $status
