#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Puts the licence header (an SPDX identifier and the copyright line) at the top of every
# tracked C++ source and header, shell script and CMake file under ROOT (the repository by
# default), after a script's #! line. Files that already carry an SPDX line are left alone, so
# running it again changes nothing. Prints the files it changed.
# Usage: scripts/add-licence-headers.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
years="${TINTAVO_COPYRIGHT_YEARS:-2026-$(date -u +%Y)}"
spdx="SPDX-License-Identifier: GPL-3.0-or-later"
copyright="Copyright (C) $years Tintavo contributors"

# The comment leader a file's language uses, or nothing when the file is not one of ours.
leader() {
  case "$1" in
    *.cpp | *.h | *.h.in) echo "//" ;;
    *.sh | *.cmake | CMakeLists.txt | */CMakeLists.txt) echo "#" ;;
    *)
      # Scripts without an extension (./test, ./run, ./package).
      if head -c 64 -- "$1" | head -1 | grep -qE '^#!.*\b(ba)?sh\b'; then echo "#"; fi
      ;;
  esac
}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z; }
else
  list() { find . -path ./build\* -prune -o -type f -print0 | sed -z 's|^\./||'; }
fi

list | while IFS= read -r -d '' f; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  c="$(leader "$f")"
  [ -n "$c" ] || continue
  head -n 5 -- "$f" | grep -q "SPDX-License-Identifier:" && continue
  tmp="$(mktemp "$f.XXXXXX")"
  {
    first="$(head -n 1 -- "$f")"
    if [[ "$first" == "#!"* ]]; then
      printf '%s\n' "$first"
      printf '%s %s\n%s %s\n\n' "$c" "$spdx" "$c" "$copyright"
      tail -n +2 -- "$f"
    else
      printf '%s %s\n%s %s\n\n' "$c" "$spdx" "$c" "$copyright"
      cat -- "$f"
    fi
  } >"$tmp"
  # Keep the file's mode (scripts stay executable).
  chmod --reference="$f" "$tmp"
  mv -- "$tmp" "$f"
  echo "$f"
done
