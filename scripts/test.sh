#!/usr/bin/env bash
# Builds and runs every test: the core natively under ASan and UBSan (with its fuzzers for a
# bounded time, and the copy engine's tests under ThreadSanitizer), and the Windows tests
# (their DPI tests at 96, 144 and 192 DPI) and the end-to-end tests of kelvane.exe and of the
# release archives under Wine and Xvfb, once for each build (x64 and i686), each in its own
# Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/ensure-deps.sh"

win_builds=(win64 win32)
trees=()
for b in "${win_builds[@]}"; do
  bash "$root/scripts/build.sh" "$b"
  trees+=("$root/build/$b")
done
bash "$root/scripts/build.sh" fuzz
bash "$root/scripts/build.sh" tsan
bash "$root/scripts/build.sh" native -DKELVANE_WIN_BUILDS="$(IFS=';'; echo "${trees[*]}")" \
  -DKELVANE_FUZZ_BUILD="$root/build/fuzz" -DKELVANE_TSAN_BUILD="$root/build/tsan"
# The release archives, which the end-to-end tests unpack and start.
bash "$root/scripts/dist.sh" >/dev/null

source "$root/scripts/wine-env.sh" "$root/build/win64"
trap kelvane_stop EXIT
KELVANE_FORCE_XVFB=1 kelvane_start_xvfb
for tree in "${trees[@]}"; do
  kelvane_use_build "$tree"
  kelvane_wine_init
done

cd "$root/build/native"
ctest --output-on-failure -j 2 --timeout 900
