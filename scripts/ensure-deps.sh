#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Safe to run again: it does nothing once everything is there.
set -euo pipefail

packages=(
  cmake ninja-build make g++ clang libclang-rt-14-dev clang-format-14
  libgtest-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 xvfb xauth x11-utils imagemagick
  python3 coreutils par2
)
[ "${KELVANE_BENCH:-0}" = 1 ] && packages+=(zlib1g-dev libssl-dev rhash)

# The 32-bit build runs under 32-bit Wine, which on a 64-bit machine comes from the i386
# architecture: dpkg must know that architecture before apt-get update fetches its lists.
add_i386=0
if [ "$(dpkg --print-architecture)" = i386 ]; then
  packages+=(wine32)
else
  packages+=(wine32:i386)
  dpkg --print-foreign-architectures | grep -qx i386 || add_i386=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
  [ "$add_i386" = 1 ] && echo "The i386 architecture must be added first: dpkg --add-architecture i386" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ "$add_i386" = 1 ]; then
  dpkg --add-architecture i386
fi
apt-get update -qq || echo "apt-get update failed; trying the install anyway" >&2
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  for p in "${missing[@]}"; do
    apt-get install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 || echo "Cannot install package: $p" >&2
  done
  exit 1
fi
