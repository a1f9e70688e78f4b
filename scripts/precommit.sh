#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# The checks worth running before every commit, in seconds: the formatting of the staged
# sources and the include rules. Install as a hook with
#   ln -s ../../scripts/precommit.sh .git/hooks/pre-commit
set -uo pipefail
cd "$(git rev-parse --show-toplevel)" || exit 1
status=0
mapfile -d '' staged < <(git diff --cached --name-only --diff-filter=ACMR -z -- '*.cpp' '*.h')
if [ ${#staged[@]} -gt 0 ]; then
  clang-format-14 --dry-run -Werror "${staged[@]}" || status=1
fi
scripts/check-includes.sh || status=1
[ $status -eq 0 ] || echo "precommit: fix the above (clang-format-14 -i FILE for the formatting)" >&2
exit $status
