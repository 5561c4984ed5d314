#!/usr/bin/env bash
# Configures and builds one of the trees under build/: native, fuzz, tsan, bench, win64 or win32.
# Arguments: -D settings for the configuration, and --target NAME to build only NAME.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=$1
shift
configure=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --target) targets+=(--target "$2"); shift 2 ;;
    *) configure+=("$1"); shift ;;
  esac
done
case "$kind" in
  native) configure=(-DCMAKE_BUILD_TYPE=Debug "${configure[@]}") ;;
  bench) configure=("${configure[@]}") ;;
  fuzz) configure=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                   -DKELVANE_FUZZ=ON "${configure[@]}") ;;
  tsan) configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_TSAN=ON "${configure[@]}") ;;
  win64) configure=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release "${configure[@]}") ;;
  win32) configure=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release "${configure[@]}") ;;
  *) echo "unknown build: $kind" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${configure[@]}" >/dev/null
cmake --build "$root/build/$kind" -j "$(nproc 2>/dev/null || echo 2)" "${targets[@]}"
