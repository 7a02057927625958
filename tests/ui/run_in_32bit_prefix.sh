#!/usr/bin/env bash
# Runs a test program in a fresh 32-bit Wine prefix (WINEARCH=win32, where IsWow64Process is
# false) with its own wineserver and X server, and removes all of it afterwards.
#   run_in_32bit_prefix.sh <test program> <arguments...>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-env.sh"

program=$1
shift
export WINEARCH=win32
trap wine_env_stop EXIT
wine_env_start
if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  echo "the prefix is not a 32-bit one" >&2
  exit 1
fi
wine "$program" "$@"
