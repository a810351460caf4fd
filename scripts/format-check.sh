#!/usr/bin/env bash
# Checks that the C++ files follow .clang-format, without changing them.
#   scripts/format-check.sh             every .cpp/.hpp under src/, tests/, bench/
#   scripts/format-check.sh FILE...     only these
#   scripts/format-check.sh --fix [FILE...]  formats them in place instead
# The check prints the files clang-format would change and fails if there are
# any. The build's `format` and `format-check` targets run this script.
# CLANG_FORMAT picks another clang-format binary; versions differ in details,
# so use the one the tree was formatted with.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=false
if [ "${1:-}" = --fix ]; then
  fix=true
  shift
fi
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "format-check: $clang_format not found (install clang-format)" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find src tests bench \( -name node_modules -o -path tests/fixtures \) -prune -o \
                            -type f \( -name '*.cpp' -o -name '*.hpp' \) -print | sort)
fi

if $fix; then
  "$clang_format" -i "${files[@]}"
  exit 0
fi

# --dry-run --Werror reports every misformatted place as "file:line:col: error:".
output=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1) && status=0 || status=$?
unformatted=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$output" | sort -u)
if [ -n "$unformatted" ]; then
  echo "Not formatted as .clang-format asks ($(wc -l <<<"$unformatted") files; scripts/format-check.sh --fix FILE... formats them):" >&2
  echo "$unformatted" >&2
  exit 1
elif [ "$status" -ne 0 ]; then
  echo "$output" >&2
  exit "$status"
fi
echo "format-check: ${#files[@]} files formatted"
