#!/usr/bin/env bash
# Checks that each program given is a self-contained 32-bit Windows GUI executable that asks for
# administrator rights and has Windows resolve nothing but kernel32 and the C run-time when it
# loads the program: any other library would be searched for beside the program, in a folder that
# others can write to, before the program restricts the search to the system folder. The rest
# are delay imports, which objdump does not list.
set -u
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
load_time_libraries=" KERNEL32.dll msvcrt.dll "
failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

for program in "$@"; do
  name=$(basename "$program")
  description=$(file -b "$program")
  case "$description" in
    "PE32 executable (GUI) Intel 80386"*) ;;
    *) fail "$name is not a 32-bit GUI executable: $description" ;;
  esac
  grep -aq 'level="requireAdministrator"' "$program" || fail "$name does not require administrator rights"
  grep -aq 'supportedOS Id=' "$program" || fail "$name declares no supported Windows versions"
  imports=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p')
  grep -qix 'KERNEL32.dll' <<<"$imports" || fail "$name lists no import of kernel32 (is objdump working?)"
  while read -r library; do
    case " ${load_time_libraries,,} " in
      *" ${library,,} "*) ;;
      *) fail "$name has $library resolved when it is loaded" ;;
    esac
  done <<<"$imports"
done
echo "$(($# * 5 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
