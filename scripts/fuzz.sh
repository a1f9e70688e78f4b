#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, seeded from fuzz/corpus/<name>.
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
  echo "fuzzing $name for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=0 "$work" >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    status=1
  else
    grep -E '^#[0-9]+.*DONE' "$work.log" | tail -n 1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
