# Sourced by the scripts that run Windows programs: a fresh 64-bit Wine prefix in a temporary
# folder, its wineserver kept alive, Wine's services started once, and an X server for windows.
# Every program of the prefix runs on one virtual desktop, so that a test program finds the
# windows of the installer it started. wine_env_stop ends exactly what wine_env_start started,
# and waits until every process of the prefix has ended. With LUMIVANE_WINE_ENV_LIST naming a
# file, wine_env_start notes its folder there, so that wine_env_check_none_left can tell
# afterwards whether a process outlived its prefix.

# The pids of the processes started with the Wine prefix $1 (WINEPREFIX=$1 in the environment
# they were started with), apart from the pids that follow; found by pid, never by name.
wine_prefix_pids() {
  local prefix=$1 file pid
  shift
  for file in $(grep -lxzsF "WINEPREFIX=$prefix" /proc/[0-9]*/environ); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    # The grep itself, gone by now, saw its own environment too.
    [ -d "/proc/$pid" ] || continue
    case " $* " in
      *" $pid "*) ;;
      *) echo "$pid" ;;
    esac
  done
}

# Ends the wineserver of the prefix $1 and waits until no process of the prefix is left, apart
# from the pids that follow: a Wine process that was still starting when its server ended starts
# a new one, which is ended again. A process in the middle of starting may show no environment
# for a moment, so the prefix counts as ended only after three looks in a row, a quarter of a
# second apart, find nothing. A program that the end of its server does not reach (a driver
# host blocked in a call of its own) is ended by its pid after two seconds. Returns 1 when
# processes are still left after fifteen seconds.
wine_prefix_end() {
  local prefix=$1 empty=0 looks=0 pids
  shift
  for _ in $(seq 1 60); do
    WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w </dev/null >/dev/null 2>&1 || true
    pids=$(wine_prefix_pids "$prefix" "$@")
    if [ -z "$pids" ]; then
      empty=$((empty + 1))
      [ "$empty" -ge 3 ] && return 0
    else
      empty=0
      looks=$((looks + 1))
      if [ "$looks" -ge 8 ]; then
        echo "wine_prefix_end: ending by pid what outlived the server of $prefix:" $pids >&2
        # shellcheck disable=SC2086
        kill -9 $pids 2>/dev/null || true
      fi
    fi
    sleep 0.25
  done
  return 1
}

# Succeeds when no process is left of any Wine environment whose folder the file $1 lists (one a
# line). Otherwise names each process left, ends it by its pid, and returns 1.
wine_env_check_none_left() {
  local list=$1 folder pid status=0
  [ -f "$list" ] || return 0
  while read -r folder; do
    [ -n "$folder" ] || continue
    for pid in $(wine_prefix_pids "$folder/prefix"); do
      echo "a process outlived its Wine prefix $folder/prefix: $pid" \
        "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
      kill -9 "$pid" 2>/dev/null || true
      status=1
    done
  done <"$list"
  return "$status"
}

# Boots a fresh prefix at $WINEPREFIX (for WINEARCH, if set) whose programs share one virtual
# desktop of 1024 by 768 pixels (or the size $2 names), and leaves its wineserver running with
# Wine's services started. The boot log goes to $1; a file $3 of registry text (in the format of
# the prefix's user.reg) is added to the user's registry before the first program starts.
wine_prefix_boot() {
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >"$1" 2>&1
  # The title bars' buttons are drawn with Marlett, which Wine's own fonts (fonts-wine) provide;
  # Wine here does not look for fonts in its data folder, so the prefix gets a copy in its own.
  if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  # The desktop is chosen when the prefix's first program starts: stop the server (it saves the
  # registry as it ends), add the choice to the user's registry, start the server again.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  cat >>"$WINEPREFIX/user.reg" <<'REG'

[Software\\Wine\\Explorer]
"Desktop"="Default"

[Software\\Wine\\Explorer\\Desktops]
REG
  printf '"Default"="%s"\n' "${2:-1024x768}" >>"$WINEPREFIX/user.reg"
  if [ -n "${3:-}" ]; then
    echo >>"$WINEPREFIX/user.reg"
    cat "$3" >>"$WINEPREFIX/user.reg"
  fi
  wineserver -p </dev/null >/dev/null 2>&1
  # Start Wine's services and the desktop once, detached from our streams, so that each later
  # process starts quickly.
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

# With --caller-display, the windows go to the caller's X display when there is one. Set before
# the call, WINE_ENV_SCREEN sizes the X screen of our own (1024x768), WINE_ENV_DESKTOP the virtual
# desktop, and WINE_ENV_REGISTRY names a file of registry text for the user's registry (see
# wine_prefix_boot).
wine_env_start() {
  WINE_ENV_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lumivane-wine.XXXXXX")
  if [ -n "${LUMIVANE_WINE_ENV_LIST:-}" ]; then echo "$WINE_ENV_DIR" >>"$LUMIVANE_WINE_ENV_LIST"; fi
  export WINEPREFIX="$WINE_ENV_DIR/prefix"
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDEBUG="${WINEDEBUG:--all}"

  if [ "${1:-}" != "--caller-display" ] || [ -z "${DISPLAY:-}" ]; then
    # An X server of our own, on a free display number.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "${WINE_ENV_SCREEN:-1024x768}x24" \
      3>"$WINE_ENV_DIR/display" </dev/null >"$WINE_ENV_DIR/xvfb.log" 2>&1 &
    WINE_ENV_XVFB_PID=$!
    for _ in $(seq 1 100); do
      [ -s "$WINE_ENV_DIR/display" ] && break
      sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$WINE_ENV_DIR/display")"
  fi

  wine_prefix_boot "$WINE_ENV_DIR/wineboot.log" "${WINE_ENV_DESKTOP:-}" "${WINE_ENV_REGISTRY:-}"
  wineserver -w </dev/null >/dev/null 2>&1 &
  WINE_ENV_WAITER_PID=$!
}

wine_env_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    # The X server, started with the prefix in its environment, goes after the prefix's programs.
    # shellcheck disable=SC2086
    wine_prefix_end "$WINEPREFIX" ${WINE_ENV_XVFB_PID:-} ||
      echo "wine_env_stop: processes of $WINEPREFIX are still running" >&2
  fi
  [ -n "${WINE_ENV_WAITER_PID:-}" ] && wait "$WINE_ENV_WAITER_PID" 2>/dev/null
  if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
  fi
  [ -n "${WINE_ENV_DIR:-}" ] && rm -rf "$WINE_ENV_DIR"
  WINE_ENV_XVFB_PID= WINE_ENV_WAITER_PID= WINE_ENV_DIR=
}
