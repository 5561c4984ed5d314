#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix of the build tree that holds it, with Wine's
# heap checks on (Wine forgives a double free or a write past a block unless they are on); a heap
# warning fails it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
shift
source "$here/wine-env.sh" "$(cd "$(dirname "$program")" && pwd)"
# Called by the tests inside a prepared session, it only runs the program; called on its own,
# it prepares Wine and a display and ends both afterwards.
if ! kelvane_wine_ready; then
  trap kelvane_stop EXIT
  kelvane_start_xvfb
  kelvane_wine_init
fi
kelvane_run_checked "$program" "$@"
