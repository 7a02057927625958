#!/usr/bin/env bash
# Checks that each program given is a self-contained 32-bit Windows GUI executable that asks for
# administrator rights and imports nothing but Windows' own libraries.
set -u
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
windows_libraries=" ADVAPI32.dll COMCTL32.dll GDI32.dll gdiplus.dll KERNEL32.dll msvcrt.dll ole32.dll
  OLEAUT32.dll RPCRT4.dll SHELL32.dll SHLWAPI.dll USER32.dll WININET.dll UxTheme.dll VERSION.dll "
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
  while read -r library; do
    case " $(echo ${windows_libraries,,}) " in
      *" ${library,,} "*) ;;
      *) fail "$name needs $library, which is not part of Windows" ;;
    esac
  done < <("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p')
done
echo "$(($# * 4 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
