# Sourced by the run and test scripts: a Wine prefix inside each build tree and an X display.
# Usage: source scripts/wine-env.sh BUILD_DIR
# Each build's programs run in that build's own prefix (BUILD_DIR/wineprefix); kelvane_use_build
# switches to another build's. Both builds use a 64-bit prefix, in which 32-bit programs run as
# they do on 64-bit Windows.
export WINEDEBUG=-all
# What the programs under test run with: Wine's heap checks (freed blocks filled, pointers
# validated), which report a fault as a "heap" warning.
export KELVANE_HEAP_CHECKS=-all,err+heap,warn+heap
# Wine's first start must not offer to download its optional add-ons.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
kelvane_xvfb_pid=
kelvane_servers=()

kelvane_use_build() {
  export WINEPREFIX="$1/wineprefix"
}
kelvane_use_build "$1"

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
  local prefix
  for prefix in "${kelvane_servers[@]}"; do
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  done
  if [ -n "$kelvane_xvfb_pid" ]; then
    kill "$kelvane_xvfb_pid" 2>/dev/null || true
    wait "$kelvane_xvfb_pid" 2>/dev/null || true
  fi
}

# Runs a Windows program with the heap checks on and passes on its output; a run whose log
# shows a heap warning fails, whatever the program's own result. Wine's start.exe, which starts
# every program run from Linux, has under load failed to start one at all ("ShellExecuteEx
# failed"); the program never ran then, and is started again, which the log says. A test
# program that began its tests and ended before GoogleTest's closing line fails too: a test that
# ends the process, or a Wine that loses it, can leave the result 0.
kelvane_run_checked() {
  local log out status attempt
  log=$(mktemp)
  out=$(mktemp)
  for attempt in 1 2 3; do
    status=0
    # Output through a file: a pipe could be held open by Wine's background processes.
    WINEDEBUG="$KELVANE_HEAP_CHECKS" wine "$@" >"$out" 2>"$log" || status=$?
    if [ "$status" = 0 ] || [ "$attempt" = 3 ] || ! grep -q 'ShellExecuteEx failed' "$out"; then
      break
    fi
    echo "Wine could not start $1 ($(tr '\n' ' ' <"$out")); starting it again" >&2
  done
  cat "$out"
  cat "$log" >&2
  if grep -q '^\[==========\] Running' "$out" && ! grep -q '^\[==========\] .* ran\.' "$out"; then
    echo "$1 ended before its tests did" >&2
    [ "$status" = 0 ] && status=1
  fi
  if grep -q ':heap:' "$log"; then
    echo "Wine reported heap faults:" >&2
    grep ':heap:' "$log" | sort | uniq -c >&2
    [ "$status" = 0 ] && status=1
  fi
  rm -f "$log" "$out"
  return "$status"
}

# What a prefix depends on: one made by another Wine, or before 32-bit Wine was installed,
# cannot run our programs (a 64-bit prefix made without 32-bit Wine has an empty syswow64,
# and once 32-bit Wine is there no program starts in it at all).
kelvane_wine_stamp() {
  local wow64=no
  [ -e /usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll ] && wow64=yes
  echo "$(wine --version 2>/dev/null) $WINEARCH 32-bit:$wow64"
}

kelvane_prefix_usable() {
  local windows="$WINEPREFIX/drive_c/windows"
  [ -f "$WINEPREFIX/.kelvane-ready" ] && [ "$(cat "$WINEPREFIX/.kelvane-ready")" = "$1" ] &&
    [ -f "$windows/system32/kernel32.dll" ] || return 1
  case "$1" in
    *32-bit:yes) [ -f "$windows/syswow64/kernel32.dll" ] ;;
  esac
}

# True when this session has prepared the current prefix.
kelvane_wine_ready() {
  case ":${KELVANE_WINE_READY:-}:" in *":$WINEPREFIX:"*) return 0 ;; esac
  return 1
}

# Makes the current prefix (anew when it cannot serve), and starts its server for the session.
# On our own Xvfb there is no window manager, and Wine would wait two seconds for one at every
# hidden window unless its windows are unmanaged.
kelvane_wine_init() {
  kelvane_wine_ready && return 0
  local stamp
  stamp=$(kelvane_wine_stamp)
  if ! kelvane_prefix_usable "$stamp"; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    echo "$stamp" >"$WINEPREFIX/.kelvane-ready"
    if ! kelvane_prefix_usable "$stamp"; then
      echo "Could not make the Wine prefix $WINEPREFIX" >&2
      return 1
    fi
  fi
  local managed=Y
  [ "${KELVANE_OWN_XVFB:-0}" = 1 ] && managed=N
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  # A server that stays, started with no pipe of a caller's, so that no program's output is
  # held open by Wine's own background processes; kelvane_stop ends it.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  kelvane_servers+=("$WINEPREFIX")
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  export KELVANE_WINE_READY="${KELVANE_WINE_READY:+$KELVANE_WINE_READY:}$WINEPREFIX"
}
