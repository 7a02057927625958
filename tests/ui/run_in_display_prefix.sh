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
registry=$(mktemp "${TMPDIR:-/tmp}/lumivane-display-reg.XXXXXX")
trap 'wine_env_stop; rm -f "$registry"' EXIT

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
} >"$registry"

unset WINEARCH
WINE_ENV_SCREEN=2048x1536 WINE_ENV_DESKTOP=2000x1500 WINE_ENV_REGISTRY=$registry wine_env_start
wine "$program" "$@"
