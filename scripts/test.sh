#!/usr/bin/env bash
# Builds and runs every test: the core natively under ASan and UBSan (with its fuzzers for a
# bounded time), the Windows tests under Wine and Xvfb (their DPI tests at 96, 144 and 192
# DPI), and the end-to-end tests of kelvane.exe and of the release archives.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/ensure-deps.sh"

bash "$root/scripts/build.sh" win64
# The 32-bit build must compile and link from the same sources.
bash "$root/scripts/build.sh" win32 --target kelvane
bash "$root/scripts/build.sh" fuzz
bash "$root/scripts/build.sh" native -DKELVANE_WIN_BUILD="$root/build/win64" \
  -DKELVANE_FUZZ_BUILD="$root/build/fuzz"
# The release archives, which the end-to-end tests unpack and start.
bash "$root/scripts/dist.sh" >/dev/null

source "$root/scripts/wine-env.sh" "$root/build/win64"
trap kelvane_stop EXIT
KELVANE_FORCE_XVFB=1 kelvane_start_xvfb
kelvane_wine_init

cd "$root/build/native"
ctest --output-on-failure -j 2 --timeout 900
