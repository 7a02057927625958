#!/usr/bin/env bash
# Runs a test program in a fresh 64-bit Wine prefix of its own, with its own wineserver and X
# server, and removes all of it afterwards: the fault sweep, whose call counts and learned states
# must not depend on what the other tests leave in the shared prefix or change in it meanwhile.
#   fault_sweep_in_own_prefix.sh <test program> <arguments...>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-env.sh"

program=$1
shift
unset WINEARCH
trap wine_env_stop EXIT
wine_env_start
wine "$program" "$@"
