#!/usr/bin/env bash
# Every system call that can fail because of the system goes through platform/system_calls.h,
# where the tests' build counts it and can fail it. Outside platform/ no source calls one of those
# functions itself (only as sys::Name), nor saves a shell link or sets its path but through the
# wrappers, nor looks a system function up at run time. Exits 1 and names every such call.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

# The wrapped functions, as platform/system_calls.h declares them, and the relatives of theirs
# that have no wrapper yet: a new use of one wants a wrapper first.
wrapped=$(grep -oE '^[A-Z][A-Z_]* \*?[A-Za-z0-9]+\(' "$root/platform/system_calls.h" |
  sed -E 's/^[A-Z_]+ \*?//; s/\($//')
[ -n "$wrapped" ] || { echo "no wrapped calls found in platform/system_calls.h" >&2; exit 1; }
relatives="CreateFileA CreateFile2 CopyFileW CopyFileExW ReplaceFileW MoveFileW DeleteFileA
FindFirstFileW FindFirstFileExW FindNextFileW SetFilePointer GetFileAttributesExW GetTempPathW
SHFileOperationW SetNamedSecurityInfoW GetNamedSecurityInfoW RegDeleteKeyW RegDeleteKeyExW
RegSetKeyValueW RegGetValueW RegOpenKeyW RegCreateKeyW RegQueryValueW RegSetValueW
ShellExecuteW ShellExecuteExW CreateProcessAsUserW CreateProcessWithTokenW WaitForMultipleObjects
SHCreateDirectoryExW SHGetFolderPathW LookUpFunction FunctionFrom"
names=$(printf '%s\n' $wrapped $relatives | sort -u | paste -sd'|')

status=0
for folder in engine hosts integration app ui; do
  [ -d "$root/$folder" ] || continue
  raw=$(grep -rnP "(?<![\w:])(::)?($names)\s*\(|(?<!sys)::($names)\s*\(" "$root/$folder" \
    --include='*.h' --include='*.cpp' || true)
  links=$(grep -rnP --include='*.h' --include='*.cpp' \
    -e "->(Save|SetPath|SetDescription|SetArguments|SetWorkingDirectory)\s*\(" "$root/$folder" ||
    true)
  for hit in "$raw" "$links"; do
    [ -z "$hit" ] && continue
    sed "s|^$root/||; s|$|   <- call it through platform/system_calls.h|" <<<"$hit" >&2
    status=1
  done
done
exit "$status"
