#!/usr/bin/env bash
# Measures kelvane.exe's joins under Wine, both builds, against the tools a user would pick
# instead, and our checksums against zlib's, OpenSSL's and the coreutils tools. Not part of make
# test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
KELVANE_BENCH=1 bash "$root/scripts/ensure-deps.sh"
for b in win64 win32; do
  bash "$root/scripts/build.sh" "$b" --target kelvane --target e2e_driver --target copy_bench --target plain_copy --target hash_speed --target start_time --target minimal_dialog --target window_alone
done
bash "$root/scripts/build.sh" bench -DCMAKE_BUILD_TYPE=Release -DKELVANE_SANITIZE=OFF -DKELVANE_BENCH=ON

source "$root/scripts/wine-env.sh" "$root/build/win64"
trap kelvane_stop EXIT
KELVANE_FORCE_XVFB=1 kelvane_start_xvfb
for b in win64 win32; do
  kelvane_use_build "$root/build/$b"
  kelvane_wine_init
done
python3 "$root/bench/bench.py" --build "$root/build" "$@"
