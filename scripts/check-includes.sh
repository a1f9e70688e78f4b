#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Checks every `#include "folder/…"` of the program's sources against the level table of
# docs/architecture.md: a file may include its own unit and the units its row lists. Every
# source outside tests/ and bench/ belongs to a unit, so a new folder needs a row.
# A folder's modules that include a Qt header (<Q…>, in the .cpp or the .h) form its
# "folder:gui" unit, as the build sorts them. Usage: check-includes.sh [ROOT]
set -uo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
table="$root/docs/architecture.md"
[ -f "$table" ] || { echo "check-includes: no $table" >&2; exit 2; }

declare -A allowed known
# Rows look like: | 3 | `document` | `platform`, `platform/gr32`, `formats` |
while IFS='|' read -r _ level unit uses _; do
  [[ "$level" =~ ^[[:space:]]*[0-9]+[[:space:]]*$ ]] || continue
  unit="$(grep -o '`[^`]*`' <<<"$unit" | tr -d '`' | head -1)"
  [ -n "$unit" ] || continue
  known["$unit"]=1
  for u in $(grep -o '`[^`]*`' <<<"$uses" | tr -d '`'); do allowed["$unit>$u"]=1; done
done <"$table"
[ ${#known[@]} -gt 0 ] || { echo "check-includes: no level table in $table" >&2; exit 2; }

is_qt_module() {  # path of a .cpp or .h, relative to root
  local stem="${1%.*}" f
  for f in "$root/$stem.cpp" "$root/$stem.h"; do
    [ -f "$f" ] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$f" && return 0
  done
  return 1
}

# The unit of a file path relative to root ("" for files the table does not govern), left in
# $unit; remembered per path, as most headers are included from many files.
declare -A unit_cache
unit_of() {
  local path="$1" folder
  if [ -n "${unit_cache[$path]+set}" ]; then unit="${unit_cache[$path]}"; return; fi
  case "$path" in
    Tintavo.cpp) unit=app ;;
    spsolver/* | tintavoapi/* | blockcache/* | extlib/*) unit=extlib ;;
    cli/* | fuzz/*) unit="${path%%/*}" ;;
    platform/gr32/*) folder=platform/gr32 ;;
    */*) folder="${path%%/*}" ;;
    *) unit="(top level)" ;;
  esac
  if [ -n "${folder:-}" ]; then
    # The one Qt adapter of the pictures belongs with the other Qt parts of platform/.
    if is_qt_module "$path"; then unit="${folder%/gr32}:gui"; else unit="$folder"; fi
  fi
  unit_cache[$path]="$unit"
}

status=0
while IFS= read -r file; do
  rel="${file#"$root"/}"
  unit_of "$rel"
  from="$unit"
  [ -n "$from" ] || continue
  if [ -z "${known[$from]:-}" ]; then
    echo "$rel: its unit \"$from\" has no row in docs/architecture.md"
    status=1
    continue
  fi
  while IFS= read -r inc; do
    case "$inc" in */*) ;; *) continue ;; esac
    target="$inc"
    [ -f "$root/$target" ] || [ -f "$root/extlib/$target" ] || { [ "${inc%%/*}" = tests ] || continue; }
    unit_of "$target"
    to="$unit"
    [ -n "$to" ] && [ "$to" != "$from" ] || continue
    if [ -z "${allowed[$from>$to]:-}" ]; then
      echo "$rel: includes \"$inc\": $from may not use $to"
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done < <(find "$root" \( -path "$root/tests" -o -path "$root/bench" -o -path "$root/build*" \
  -o -path "$root/.*" \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
exit $status
