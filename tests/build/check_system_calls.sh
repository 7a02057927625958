#!/usr/bin/env bash
# Every system call that can fail because of the system goes through platform/system_calls.h,
# where the tests' build counts it and can fail it. No source calls one of those functions itself
# (only as sys::Name), nor saves a shell link or sets its path but through the wrappers, nor looks
# a system function up at run time; inside platform/ only the files named below may. Exits 1 and
# names every such call.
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

# The files of platform/ that make the raw calls themselves, and why:
#   system_calls.*     the wrappers, which count each call and may fail it
#   fault_seam.*       the seam's own record of a run, which no plan may fail
#   dynamic_function.h the run-time look-up that the wrappers use
#   system_facts.cpp   whether the process runs under WOW64: a fact of the process, not of the
#                      machine's files or registry, that no fault plan may turn into "32-bit"
#   child_process.h    how the tests and benchmarks start the programs they examine; never linked
#                      into the installer or the uninstaller
allowed='^platform/(system_calls\.(h|cpp)|fault_seam\.(h|cpp)|dynamic_function\.h|system_facts\.cpp|child_process\.h):'

status=0
for folder in platform engine hosts integration app ui; do
  [ -d "$root/$folder" ] || continue
  # A call names the function, perhaps with template arguments, and its opening parenthesis.
  raw=$(grep -rnP "(?<![\w:])(::)?($names)\s*(<[^;()]*>)?\s*\(|(?<!sys)::($names)\s*\(" \
    "$root/$folder" --include='*.h' --include='*.cpp' | sed "s|^$root/||" |
    grep -vE "$allowed" || true)
  links=$(grep -rnP --include='*.h' --include='*.cpp' \
    -e "->(Save|SetPath|SetDescription|SetArguments|SetWorkingDirectory|ShellExecute)\s*\(" \
    "$root/$folder" | sed "s|^$root/||" | grep -vE "$allowed" || true)
  for hit in "$raw" "$links"; do
    [ -z "$hit" ] && continue
    sed "s|$|   <- call it through platform/system_calls.h|" <<<"$hit" >&2
    status=1
  done
done
exit "$status"
