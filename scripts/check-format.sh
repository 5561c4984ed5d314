#!/usr/bin/env bash
# Fails when a C++ file under src/, tests/, tools/ or bench/ differs from what .clang-format
# makes of it, and names each such file. clang-format -i over the same files mends them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(find src tests tools bench -name '*.cpp' -o -name '*.h' | sort)
status=0
for f in "${files[@]}"; do
  if ! clang-format-14 --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (clang-format-14 -i $f)"
    status=1
  fi
done
exit $status
