#!/usr/bin/env bash
# The sources follow .clang-format.   usage: check_format.sh SOURCE_DIR CLANG_FORMAT
set -euo pipefail
cd "$1"
if git rev-parse --show-toplevel >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h' '*.c')
else
  files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
fi
# shellcheck disable=SC2086
"$2" --dry-run --Werror $files
