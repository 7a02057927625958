#!/usr/bin/env bash
# Checks that each program given is a self-contained 32-bit Windows GUI executable for Windows
# Vista and later (subsystem and OS version 6.0, read back from its header), large-address-aware
# (it always runs under WOW64, which gives such a program 4 GB), that asks for administrator
# rights and has Windows resolve nothing but kernel32 and the C run-time when it
# loads the program: any other library would be searched for beside the program, in a folder that
# others can write to, before the program restricts the search to the system folder. The rest
# are delay imports, which objdump does not list.
set -u
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
load_time_libraries=" KERNEL32.dll msvcrt.dll "
windows_6_0="MajorOSystemVersion=6 MinorOSystemVersion=0 "
windows_6_0+="MajorSubsystemVersion=6 MinorSubsystemVersion=0 "
failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

for program in "$@"; do
  name=$(basename "$program")
  description=$(file -b "$program")
  case "$description" in
    "PE32 executable (GUI) Intel 80386"*) ;;
    *) fail "$name is not a 32-bit GUI executable: $description" ;;
  esac
  header=$("$objdump" -p "$program")
  versions=$(awk '$1 ~ /^M(ajor|inor)(OSystem|Subsystem)Version$/ { printf "%s=%s ", $1, $2 }' \
    <<<"$header")
  [ "$versions" = "$windows_6_0" ] || fail "$name is not marked for Windows 6.0: $versions"
  characteristics=$(awk '$1 == "Characteristics" { print $2; exit }' <<<"$header")
  (((characteristics & 0x20) != 0)) || fail "$name is not large-address-aware ($characteristics)"
  grep -aq 'level="requireAdministrator"' "$program" || fail "$name does not require administrator rights"
  grep -aq 'supportedOS Id=' "$program" || fail "$name declares no supported Windows versions"
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$header")
  grep -qix 'KERNEL32.dll' <<<"$imports" || fail "$name lists no import of kernel32 (is objdump working?)"
  while read -r library; do
    case " ${load_time_libraries,,} " in
      *" ${library,,} "*) ;;
      *) fail "$name has $library resolved when it is loaded" ;;
    esac
  done <<<"$imports"
done
echo "$(($# * 7 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
