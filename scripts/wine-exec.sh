#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
shift
source "$here/wine-env.sh" "$(cd "$(dirname "$program")" && pwd)"
# Called by the tests inside a prepared session, it only runs the program; called on its own,
# it prepares Wine and a display and ends both afterwards.
if [ "${KELVANE_WINE_READY:-0}" != 1 ]; then
  trap kelvane_stop EXIT
  kelvane_start_xvfb
  kelvane_wine_init
fi
wine "$program" "$@"
