#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's prefix; the caller provides DISPLAY
# (the test script starts Xvfb) or it is started here for this one program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
shift
source "$here/wine-env.sh" "$(cd "$(dirname "$program")" && pwd)"
trap kelvane_stop EXIT
kelvane_start_xvfb
kelvane_wine_init
wine "$program" "$@"
