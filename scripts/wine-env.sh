# Sourced by the scripts that run Windows programs: a fresh 64-bit Wine prefix in a temporary
# folder, its wineserver kept alive, Wine's services started once, and an X server for windows.
# wine_env_stop ends exactly what wine_env_start started.

wine_env_start() {
  WINE_ENV_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lumivane-wine.XXXXXX")
  export WINEPREFIX="$WINE_ENV_DIR/prefix"
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDEBUG="${WINEDEBUG:--all}"

  # An X server of our own, on a free display number.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$WINE_ENV_DIR/display" \
    </dev/null >"$WINE_ENV_DIR/xvfb.log" 2>&1 &
  WINE_ENV_XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$WINE_ENV_DIR/display" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$WINE_ENV_DIR/display")"

  # A persistent wineserver first, so that every later Wine process finds it running.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wineboot -i </dev/null >"$WINE_ENV_DIR/wineboot.log" 2>&1
  wineserver -w </dev/null >/dev/null 2>&1 &
  WINE_ENV_WAITER_PID=$!
  # Start Wine's services once, detached from our streams, so each test process starts quickly.
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

wine_env_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
  fi
  [ -n "${WINE_ENV_WAITER_PID:-}" ] && wait "$WINE_ENV_WAITER_PID" 2>/dev/null
  if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
  fi
  [ -n "${WINE_ENV_DIR:-}" ] && rm -rf "$WINE_ENV_DIR"
  WINE_ENV_XVFB_PID= WINE_ENV_WAITER_PID= WINE_ENV_DIR=
}
