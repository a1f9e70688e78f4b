#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# N slow runs of a 3 MP project side by side in one memory control group, as a batch user
# runs them: how many finished, how many ended with a message, how many the kernel killed,
# the group's peak memory and the wall time.
#   bench/concurrent-slow.sh [RUNS [LIMIT_MB [MEGAPIXELS]]]     (default 15 12288 3)
# Needs ImageMagick, a built tintavo-cli (build/tintavo-cli, or TINTAVO_CLI) and a control
# group it may make: a writable cgroup v1 memory hierarchy or cgroup v2 tree (as root), or
# systemd-run --scope. Without one it says so and exits 0. TINTAVO_BENCH_ARGS adds options
# to every run (e.g. "--threads 1").
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${TINTAVO_CLI:-$here/build/tintavo-cli}"
runs="${1:-15}"
limit_mb="${2:-12288}"
mp="${3:-3}"
work="$(mktemp -d)"
group=""
cleanup() {
  if [[ -n "$group" && -d "$group" ]]; then rmdir "$group" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

[[ -x "$cli" ]] || { echo "no tintavo-cli at $cli (build first, or set TINTAVO_CLI)" >&2; exit 1; }

# The project: coffee.png scaled to the size, greyscale, with strokes in its own colours.
size="$(awk -v mp="$mp" 'BEGIN { f = sqrt(mp * 1e6 / 240000); printf "%dx%d", 600 * f + 0.5, 400 * f + 0.5 }')"
convert -size 600x400 xc:black +antialias -stroke white -strokewidth 4 \
  -draw "line 30,50 200,80" -draw "line 300,40 560,60" -draw "line 100,200 250,260" \
  -draw "line 350,220 550,300" -draw "line 50,350 300,370" -draw "line 400,360 580,380" \
  -draw "line 280,120 320,330" "$work/mask.png"
convert "$here/tests/data/coffee.png" "$work/mask.png" -compose multiply -composite \
  -filter point -resize "$size!" "PNG24:$work/marks.png"
convert "$here/tests/data/coffee.png" -resize "$size!" -colorspace Gray -type TrueColor \
  "PNG24:$work/grey.png"
"$cli" pack "$work/grey.png" "$work/marks.png" "$work/p.tnv"

limit=$((limit_mb * 1024 * 1024))
peak_file=""
enter=()  # the command prefix that puts a run into the group
own_path() { awk -F: -v c="$1" '$2 == c { print $3; exit }' /proc/self/cgroup; }
if [[ -f /sys/fs/cgroup/cgroup.controllers ]] && grep -qw memory /sys/fs/cgroup/cgroup.controllers &&
  mkdir "/sys/fs/cgroup$(own_path '')/tintavo-bench-$$" 2>/dev/null; then
  group="/sys/fs/cgroup$(own_path '')/tintavo-bench-$$"
  echo "$limit" >"$group/memory.max"
  [[ -f "$group/memory.swap.max" ]] && echo 0 >"$group/memory.swap.max"
  peak_file="$group/memory.peak"
  kind="cgroup v2 $group"
elif [[ -d /sys/fs/cgroup/memory ]] &&
  mkdir "/sys/fs/cgroup/memory$(own_path memory)/tintavo-bench-$$" 2>/dev/null; then
  group="/sys/fs/cgroup/memory$(own_path memory)/tintavo-bench-$$"
  echo "$limit" >"$group/memory.limit_in_bytes"
  # No swap either, where the kernel accounts it: over the limit a run is killed, not swapped.
  [[ -f "$group/memory.memsw.limit_in_bytes" ]] && echo "$limit" >"$group/memory.memsw.limit_in_bytes"
  peak_file="$group/memory.max_usage_in_bytes"
  kind="cgroup v1 $group"
elif command -v systemd-run >/dev/null &&
  systemd-run --quiet --scope -p MemoryMax="$limit" true 2>/dev/null; then
  kind="systemd-run --scope -p MemoryMax=$limit (one scope per run: the limit is per run)"
  enter=(systemd-run --quiet --scope -p MemoryMax="$limit" -p MemorySwapMax=0)
else
  echo "skipped: this machine gives no memory control group to make (neither a writable"
  echo "cgroup v1/v2 tree nor systemd-run --scope)"
  exit 0
fi

echo "$runs slow runs of $size ($mp MP) side by side in $limit_mb MB: $kind"
read -r -a extra <<<"${TINTAVO_BENCH_ARGS:-}"
start=$(date +%s.%N)
for ((k = 0; k < runs; ++k)); do
  (
    if [[ -n "$group" ]]; then echo $BASHPID >"$group/cgroup.procs"; fi
    status=0
    "${enter[@]}" /usr/bin/time -f "%M %e" -o "$work/time.$k" \
      "$cli" colorize --method slow "${extra[@]}" "$work/p.tnv" "$work/out.$k.png" \
      >/dev/null 2>"$work/err.$k" || status=$?
    echo "$status" >"$work/status.$k"
  ) &
done
wait
end=$(date +%s.%N)

finished=0 failed=0 killed=0
for ((k = 0; k < runs; ++k)); do
  status="$(cat "$work/status.$k")"
  # time reports a killed command as "Command terminated by signal N" before its figures.
  if [[ "$status" == 0 ]]; then
    finished=$((finished + 1))
  elif grep -q "signal" "$work/time.$k" 2>/dev/null || ((status > 128)); then
    killed=$((killed + 1))
  else
    failed=$((failed + 1))
    echo "run $k ended with $status: $(grep -v '^Command' "$work/err.$k" | head -1)"
  fi
done
most_run="$(awk '/^[0-9]/ { if ($1 > m) m = $1 } END { printf "%.0f", m / 1024 }' "$work"/time.*)"
identical=yes
for ((k = 1; k < runs; ++k)); do
  [[ -f "$work/out.$k.png" && -f "$work/out.0.png" ]] || continue
  cmp -s "$work/out.0.png" "$work/out.$k.png" || identical=no
done
echo "finished: $finished, ended with a message: $failed, killed: $killed (of $runs)"
if [[ -n "$peak_file" && -f "$peak_file" ]]; then
  echo "group peak: $(($(cat "$peak_file") / 1048576)) MB of $limit_mb MB"
fi
echo "largest run: $most_run MB; wall: $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s; outputs identical: $identical"
