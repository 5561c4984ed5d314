# Sourced by the run and test scripts: a Wine prefix inside the build tree and an X display.
# Usage: source scripts/wine-env.sh BUILD_DIR
kelvane_build=$1
export WINEPREFIX="$kelvane_build/wineprefix"
export WINEDEBUG=-all
# Wine's first start must not offer to download its optional add-ons.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
kelvane_xvfb_pid=

kelvane_start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && [ "${KELVANE_FORCE_XVFB:-0}" != 1 ]; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${KELVANE_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
    kelvane_xvfb_pid=$!
    local i
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$kelvane_xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      export KELVANE_OWN_XVFB=1
      return 0
    fi
  done
  echo "Could not start Xvfb" >&2
  return 1
}

kelvane_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$kelvane_xvfb_pid" ]; then
    kill "$kelvane_xvfb_pid" 2>/dev/null || true
    wait "$kelvane_xvfb_pid" 2>/dev/null || true
  fi
}

# Creates the prefix on first use. On our own Xvfb there is no window manager, and Wine would
# wait two seconds for one at every hidden window unless its windows are unmanaged.
kelvane_wine_init() {
  [ "${KELVANE_WINE_READY:-0}" = 1 ] && return 0
  if [ ! -f "$WINEPREFIX/.kelvane-ready" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    touch "$WINEPREFIX/.kelvane-ready"
  fi
  local managed=Y
  [ "${KELVANE_OWN_XVFB:-0}" = 1 ] && managed=N
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  # A server that stays, started with no pipe of a caller's, so that no program's output is
  # held open by Wine's own background processes; kelvane_stop ends it.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  export KELVANE_WINE_READY=1
}
