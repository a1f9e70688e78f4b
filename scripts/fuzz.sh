#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, seeded from fuzz/corpus/<name>.
# Each input is held to a memory and time limit that a bomb (a small file making the reader
# allocate or work far beyond its size) would exceed: the PNG and JPEG readers accept inputs
# up to 4 KB, whose largest honest pictures (deflate at 1032:1, arithmetic coding at 64
# blocks a byte) stay near 150 MB, some 500 MB with the sanitizer's quarantine.
set -uo pipefail
build="$1"
seconds="${2:-60}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
status=0
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  name="${name#fuzz_}"
  work="$(mktemp -d)"
  [ -d "$here/fuzz/corpus/$name" ] && cp -r "$here/fuzz/corpus/$name/." "$work/"
  case "$name" in
    png_reader | jpeg_reader) limits=(-rss_limit_mb=1024 -max_len=4096 -timeout=10) ;;
    # 64 KB reach every limit of colors.ini but the file size: 20000 entries, 32 levels,
    # 1024-byte lines; the reader's work and memory are a small multiple of the input (the
    # rest of the limit is the sanitizer's quarantine).
    presets_reader) limits=(-rss_limit_mb=1024 -max_len=65536 -timeout=10) ;;
    *) limits=(-rss_limit_mb=2048 -max_len=65536 -timeout=60) ;;
  esac
  echo "fuzzing $name for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" "${limits[@]}" \
      -print_final_stats=0 "$work" >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    status=1
  else
    grep -E '^#[0-9]+.*DONE' "$work.log" | tail -n 1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
