#!/usr/bin/env bash
# Runs a test program in a fresh 32-bit Wine prefix (WINEARCH=win32, where IsWow64Process is
# false) with its own wineserver and X server, and removes all of it afterwards.
#   run_in_32bit_prefix.sh <test program> <arguments...>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-env.sh"

program=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumivane-wine32.XXXXXX")
xvfb_pid=
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$dir/display" </dev/null \
  >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$dir/display")"
export WINEPREFIX="$dir/prefix" WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG="${WINEDEBUG:--all}"
wine_prefix_boot "$dir/wineboot.log"
if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  echo "the prefix is not a 32-bit one" >&2
  exit 1
fi
wine "$program" "$@"
