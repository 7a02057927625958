#!/usr/bin/env bash
# The source folders' libraries link one way, as their includes go (check_layers.sh):
#   ui -> app -> hosts, integration -> engine -> platform
# Reads the target_link_libraries() of each folder's CMakeLists.txt and exits 1, naming every link
# to a library of the same layer or of a layer above, and every LINK_INTERFACE_MULTIPLICITY (which
# only a cycle would need).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

# shellcheck source=tests/build/layers.sh
. "$(dirname "$0")/layers.sh"

status=0
for folder in $layer_folders; do
  lists="$root/$folder/CMakeLists.txt"
  own=$(rank "$folder")
  # Each call on one line, whatever its line breaks, without comments.
  calls=$(sed -e 's/#.*//' "$lists" | tr '\n' ' ' |
    grep -oE 'target_link_libraries\s*\([^)]*\)' || true)
  while read -r call; do
    [ -n "$call" ] || continue
    words=$(sed -E 's/target_link_libraries\s*\(//; s/\)//' <<<"$call")
    read -r target rest <<<"$words"
    [ "$target" = "$folder" ] || continue
    for library in $rest; do
      other=$(rank "$library")
      [ "$other" -lt 0 ] && continue
      if [ "$other" -ge "$own" ]; then
        echo "${lists#"$root"/}: $folder must not link $library" >&2
        status=1
      fi
    done
  done <<<"$calls"
  if grep -n 'LINK_INTERFACE_MULTIPLICITY' "$lists" >&2; then
    echo "${lists#"$root"/}: the libraries must link without repeated passes" >&2
    status=1
  fi
done
exit "$status"
