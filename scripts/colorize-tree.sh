#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Colorizes every project (*.tnv) under a folder tree into a second tree of the same shape,
# several tintavo-cli runs side by side on this machine. A result that is already there and
# not older than its project is skipped, so a run that was interrupted resumes where it
# stopped: each result is written whole or not at all.
#
#   scripts/colorize-tree.sh [-j JOBS] [-t THREADS] [-f png|jpeg|bmp] SOURCE-TREE RESULT-TREE \
#                            [-- COLORIZE-OPTIONS...]
#
# -j  runs at once (default: the cores this process may use, divided by THREADS)
# -t  threads each run may use (default 1: many single-threaded runs share cores best)
# -f  type of the results (default png)
# Options after -- go to every colorize (--method fast, --quality 95, ...). The tool is
# TINTAVO_CLI, else tintavo-cli on the path. Exit status 0 when every project was colorized
# or skipped, 1 when some failed (each named by the tool), 2 on bad usage.
set -uo pipefail

usage() {
  sed -n '8,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

jobs="" threads=1 format=png
while getopts "j:t:f:h" opt; do
  case "$opt" in
    j) jobs="$OPTARG" ;;
    t) threads="$OPTARG" ;;
    f) format="$OPTARG" ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || usage
src="${1%/}" dst="${2%/}"
shift 2
if [ $# -gt 0 ]; then
  [ "$1" = "--" ] || usage
  shift
fi
extra=("$@")

case "$threads" in '' | *[!0-9]* | 0) echo "colorize-tree: -t needs a whole number above 0" >&2; exit 2 ;; esac
case "$format" in
  png | bmp) ext=".$format" ;;
  jpeg | jpg) ext=".jpg" format=jpeg ;;
  *) echo "colorize-tree: -f must be png, jpeg or bmp" >&2; exit 2 ;;
esac
if [ -z "$jobs" ]; then
  cores=$(nproc 2>/dev/null || echo 1)
  jobs=$((cores / threads))
  [ "$jobs" -ge 1 ] || jobs=1
fi
case "$jobs" in '' | *[!0-9]* | 0) echo "colorize-tree: -j needs a whole number above 0" >&2; exit 2 ;; esac
[ -d "$src" ] || { echo "colorize-tree: $src is not a folder" >&2; exit 2; }
cli="${TINTAVO_CLI:-tintavo-cli}"
command -v "$cli" >/dev/null || { echo "colorize-tree: cannot find $cli (set TINTAVO_CLI)" >&2; exit 2; }

# The pairs still to do, as NUL-separated project and result.
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
total=0 skipped=0
while IFS= read -r -d '' project; do
  rel="${project#"$src"/}"
  out="$dst/${rel%.*}$ext"
  total=$((total + 1))
  if [ -e "$out" ] && ! [ "$project" -nt "$out" ]; then
    skipped=$((skipped + 1))
    continue
  fi
  mkdir -p "$(dirname "$out")" || exit 1
  printf '%s\0%s\0' "$project" "$out" >>"$list"
done < <(find "$src" -type f -iname '*.tnv' -print0 | sort -z)

todo=$((total - skipped))
echo "colorize-tree: $total projects, $skipped already done, $todo to colorize with $jobs runs of $threads thread(s)" >&2
[ "$todo" -gt 0 ] || exit 0

# Each run is limited to its share of the cores (the tool reads TINTAVO_THREADS); -- keeps
# names that begin with "-" names.
export TINTAVO_THREADS="$threads"
xargs -0 -n 2 -P "$jobs" "$cli" colorize -q "${extra[@]}" -- <"$list"
status=$?
case "$status" in
  0) exit 0 ;;
  123) echo "colorize-tree: some projects failed (named above); run again to retry them" >&2; exit 1 ;;
  *) exit 1 ;;
esac
