#!/usr/bin/env bash
# Builds kelvane.exe and starts it under Wine with the given arguments (paths of parts).
# Without a display it runs on its own Xvfb, saves a screenshot of the window and closes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/ensure-deps.sh"
bash "$root/scripts/build.sh" win64 --target kelvane --target e2e_driver
exe="$root/build/win64/kelvane.exe"
driver="$root/build/win64/e2e_driver.exe"

source "$root/scripts/wine-env.sh" "$root/build/win64"
trap kelvane_stop EXIT
kelvane_start_xvfb
kelvane_wine_init

# Linux paths of parts become the paths Wine's programs see.
args=()
for a in "$@"; do
  if [ -e "$a" ]; then args+=("$(winepath -w "$a" 2>/dev/null)"); else args+=("$a"); fi
done

if [ "${KELVANE_OWN_XVFB:-0}" != 1 ]; then
  wine "$exe" "${args[@]}"
  exit 0
fi

wine "$exe" "${args[@]}" &
program=$!
shot="$root/build/kelvane-screenshot.png"
if wine "$driver" wait-window 60 >/dev/null; then
  sleep 1 # let the window paint before the picture is taken
  import -display "$DISPLAY" -window root "$shot"
  echo "Screenshot of the window: $shot"
  wine "$driver" close 20 >/dev/null || true
else
  echo "kelvane.exe did not show its window" >&2
fi
wait "$program" || true
