#!/usr/bin/env bash
# The source folders are layers: a folder includes only itself and the folders below it.
#   ui -> app -> hosts, integration -> engine -> platform
# Exits 1 and names every include that points upwards or sideways.
# The programs' entry files (app/main.cpp, app/uninstaller_main.cpp) belong to no layer: they are
# the programs themselves, linked above every library, and may include any folder (the installer's
# entry point starts the wizard of ui/). Every other file of app/ is a file of the app layer.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

# shellcheck source=tests/build/layers.sh
. "$(dirname "$0")/layers.sh"

status=0
for folder in $layer_folders; do
  own=$(rank "$folder")
  while IFS=: read -r file line text; do
    case "${file#"$root"/}" in
      app/main.cpp | app/uninstaller_main.cpp) continue ;;
    esac
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
    [ "$target" = "$folder" ] && continue
    other=$(rank "$target")
    [ "$other" -lt 0 ] && continue
    if [ "$other" -ge "$own" ]; then
      echo "${file#"$root"/}:$line: $folder must not include $target: $text" >&2
      status=1
    fi
  done < <(grep -rnE '^\s*#\s*include\s+"[^/"]+/' "$root/$folder" --include='*.h' --include='*.cpp' || true)
done
exit "$status"
