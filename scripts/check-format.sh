#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/tavlin-format.$$; then
  grep -E '^[^ ].*: (error|warning)' /tmp/tavlin-format.$$ | cut -d: -f1 | sort -u | sed 's/^/needs clang-format: /' >&2
  rm -f /tmp/tavlin-format.$$
  echo "Run: clang-format -i <files>" >&2
  exit 1
fi
rm -f /tmp/tavlin-format.$$
