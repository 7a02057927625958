#!/usr/bin/env bash
# Runs a test program in a fresh 64-bit Wine prefix of its own, with its own wineserver and X
# server, whose display has the DPI <logpixels> and, with "high-contrast", the colours of a
# high-contrast black theme; removes all of it afterwards. The desktop is large enough for the
# wizard at 200 %.
#   run_in_display_prefix.sh <logpixels> <default|high-contrast> <test program> <arguments...>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-env.sh"

logpixels=$1
colours=$2
program=$3
shift 3
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumivane-wine-display.XXXXXX")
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

{
  printf '[Control Panel\\\\Desktop]\n"LogPixels"=dword:%08x\n' "$logpixels"
  if [ "$colours" = high-contrast ]; then
    cat <<'REG'

[Control Panel\\Colors]
"ActiveBorder"="0 0 0"
"ActiveTitle"="128 0 128"
"AppWorkSpace"="0 0 0"
"Background"="0 0 0"
"ButtonAlternateFace"="0 0 0"
"ButtonDkShadow"="255 255 255"
"ButtonFace"="0 0 0"
"ButtonHilight"="255 255 255"
"ButtonLight"="255 255 255"
"ButtonShadow"="255 255 255"
"ButtonText"="255 255 255"
"GradientActiveTitle"="128 0 128"
"GradientInactiveTitle"="0 128 0"
"GrayText"="63 242 63"
"Hilight"="26 235 255"
"HilightText"="0 0 0"
"HotTrackingColor"="255 255 0"
"InactiveBorder"="255 255 255"
"InactiveTitle"="0 128 0"
"InactiveTitleText"="255 255 255"
"InfoText"="255 255 255"
"InfoWindow"="0 0 0"
"Menu"="0 0 0"
"MenuBar"="0 0 0"
"MenuHilight"="128 0 128"
"MenuText"="255 255 255"
"Scrollbar"="0 0 0"
"TitleText"="255 255 255"
"Window"="0 0 0"
"WindowFrame"="255 255 255"
"WindowText"="255 255 255"
REG
  fi
} >"$dir/display.reg"

Xvfb -displayfd 3 -nolisten tcp -screen 0 2048x1536x24 3>"$dir/display" </dev/null \
  >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$dir/display")"
export WINEPREFIX="$dir/prefix"
unset WINEARCH
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG="${WINEDEBUG:--all}"
wine_prefix_boot "$dir/wineboot.log" 2000x1500 "$dir/display.reg"
wine "$program" "$@"
