#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# scripts/add-licence-headers.sh on a small tracked tree: each kind of file gets its header in
# its own comment style (after a script's #! line, keeping it executable), other files and
# untracked ones stay as they were, and a second run changes nothing.
# Usage: licence_headers_test.sh SOURCE_DIR
set -uo pipefail
script="$1/scripts/add-licence-headers.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

repo="$tmp/repo"
mkdir -p "$repo" && cd "$repo" && git init -q . && mkdir -p src cmake
printf '// A unit.\nint f();\n' >src/a.h
printf '#include "a.h"\n' >src/a.cpp
printf '#define V "@V@"\n' >cmake/Version.h.in
printf 'project(x)\n' >CMakeLists.txt
printf 'set(a 1)\n' >cmake/A.cmake
printf '#!/usr/bin/env bash\n# Does a thing.\necho hi\n' >tool.sh
printf '#!/usr/bin/env bash\necho run\n' >run
chmod +x tool.sh run
printf 'plain notes\n' >notes.md
printf '#!/usr/bin/env python3\nprint(1)\n' >gen.py
printf '// SPDX-License-Identifier: MIT\n// Copyright (C) 2020 Someone\n\nint g();\n' >src/kept.h
printf 'int untracked();\n' >src/untracked.h
git add src/a.h src/a.cpp cmake CMakeLists.txt tool.sh run notes.md gen.py src/kept.h

TINTAVO_COPYRIGHT_YEARS=2026-2027 bash "$script" "$repo" >"$tmp/changed" ||
  fail "the script failed"
expect() { # FILE EXPECTED-CONTENT
  [ "$(cat "$1")" = "$2" ] || fail "$1 reads: $(cat "$1")"
}
cpp='// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors
'
sh='# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors
'
expect src/a.h "$cpp
// A unit.
int f();"
expect src/a.cpp "$cpp
#include \"a.h\""
expect cmake/Version.h.in "$cpp
#define V \"@V@\""
expect CMakeLists.txt "$sh
project(x)"
expect cmake/A.cmake "$sh
set(a 1)"
expect tool.sh "#!/usr/bin/env bash
$sh
# Does a thing.
echo hi"
expect run "#!/usr/bin/env bash
$sh
echo run"
[ -x tool.sh ] && [ -x run ] || fail "a script lost its executable bit"
expect notes.md "plain notes"
expect gen.py "#!/usr/bin/env python3
print(1)"
expect src/kept.h "// SPDX-License-Identifier: MIT
// Copyright (C) 2020 Someone

int g();"
expect src/untracked.h "int untracked();"
[ "$(sort "$tmp/changed" | tr '\n' ' ')" = \
  "CMakeLists.txt cmake/A.cmake cmake/Version.h.in run src/a.cpp src/a.h tool.sh " ] ||
  fail "changed: $(tr '\n' ' ' <"$tmp/changed")"

# A second run: nothing changes.
sums() { find . -path ./.git -prune -o -type f -print0 | sort -z | xargs -0 md5sum; }
sums >"$tmp/once"
out="$(bash "$script" "$repo")"
[ -z "$out" ] || fail "the second run changed: $out"
sums >"$tmp/twice"
cmp -s "$tmp/once" "$tmp/twice" || fail "the second run changed the files"

[ $failures -eq 0 ] && echo "licence headers test passed"
exit $((failures > 0))
