#!/usr/bin/env bash
# A build without the fault seam counts no call and reads no fault plan: the seam's two files,
# compiled as a release compiles them, hold neither the count nor the plan's variable, and the
# programs of a build configured without the seam do not either (with the seam, they must).
# Usage: check_release_seam.sh <C++ cross compiler> <source root> <seam built: 0|1> <program>...
set -euo pipefail
compiler=$1 root=$2 seam=$3
shift 3
tools=${compiler%-g++*}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# The wide text the seam reads its plan from, in the programs' strings.
has_plan_text() {
  perl -0777 -ne 'my $t = join("\0", split(//, "LUMIVANE_FAULT_PLAN")) . "\0"; exit(index($_, $t) < 0)' "$1"
}

for source in fault_seam system_calls; do
  "$compiler" -std=c++17 -O2 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
    -D_WIN32_WINNT=0x0600 -DWINVER=0x0600 -DNTDDI_VERSION=0x06000000 -DLUMIVANE_FAULT_SEAM=0 \
    -I"$root" -c "$root/platform/$source.cpp" -o "$work/$source.o"
  if "$tools-nm" -C "$work/$source.o" | grep -q CountSystemCall; then
    echo "platform/$source.cpp without the seam still counts calls" >&2
    status=1
  fi
  if has_plan_text "$work/$source.o"; then
    echo "platform/$source.cpp without the seam still reads a fault plan" >&2
    status=1
  fi
done
for program in "$@"; do
  if [ "$seam" = 1 ] && ! has_plan_text "$program"; then
    echo "$(basename "$program"): built with the seam, but it reads no fault plan" >&2
    status=1
  elif [ "$seam" != 1 ] && has_plan_text "$program"; then
    echo "$(basename "$program"): built without the seam, but it reads a fault plan" >&2
    status=1
  fi
done
exit "$status"
