#!/usr/bin/env bash
# Runs the DPI tests of a build's Windows test program at one DPI, with the shipped language
# files, and keeps the screenshots they take as PNGs in build/screenshots/<build>/.
# Usage: dpi-test.sh BUILD_DIR DPI
# Wine takes the DPI from the prefix's settings, so these tests have a prefix of their own (every
# other test stays at 96), a display of their own large enough for the window at 200%, and a
# copy of the test program in a folder of its own (its settings and language files stay apart
# from those of the other Windows tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
dpi=$2
source "$root/scripts/wine-env.sh" "$build"
export WINEPREFIX="$build/wineprefix-dpi"
export KELVANE_WINE_READY=0 KELVANE_FORCE_XVFB=1 KELVANE_XVFB_SCREEN=2560x1600x24
trap kelvane_stop EXIT
kelvane_start_xvfb
kelvane_wine_init

run="$build/dpi-run"
shots="$root/build/screenshots/$(basename "$build")"
mkdir -p "$run" "$shots"
cp "$build/kelvane_win_tests.exe" "$run/"
rm -f "$shots"/dpi"$dpi"-*
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1

export KELVANE_DPI="$dpi"
KELVANE_SCREENSHOTS=$(winepath -w "$shots" 2>/dev/null)
export KELVANE_SCREENSHOTS
if [ -d "$root/lang" ]; then
  KELVANE_LANGUAGES=$(winepath -w "$root/lang" 2>/dev/null)
  export KELVANE_LANGUAGES
fi
status=0
kelvane_run_checked "$run/kelvane_win_tests.exe" --gtest_filter='DpiTest.*' || status=$?
for bmp in "$shots"/dpi"$dpi"-*.bmp; do
  [ -e "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
exit "$status"
